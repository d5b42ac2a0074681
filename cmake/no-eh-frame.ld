/* The stub never unwinds: it has no exceptions and no C runtime start-up
   that would register frame tables. zlib's and libgcc's objects still carry
   DWARF unwind tables (.eh_frame, about 2 KiB on i686), which the default
   script keeps; this fragment, inserted before the default .eh_frame rule,
   drops them. */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame) *(.eh_frame.*) }
}
INSERT AFTER .text;
