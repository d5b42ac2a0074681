/* Drops the unwind tables that static libraries (zlib, libgcc) bring along.
   The stub never unwinds: it has no exceptions and no C runtime start-up
   that would register the tables. Added to the default script. */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame) }
}
INSERT BEFORE .text;
