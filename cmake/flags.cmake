# Compiler settings shared by all presets.

add_compile_options(-Wall -Wextra)

# sfx_small_code(target): flags for everything that ends up inside the stub.
# The stub has no exceptions, no RTTI and no thread-safe statics, and is
# optimised for size; the portable libraries it links get the same flags.
function(sfx_small_code target)
  target_compile_options(${target} PRIVATE
    -fno-exceptions -fno-rtti -fno-threadsafe-statics -ffunction-sections)
  if(SFX_TARGET_WINDOWS)
    # No unwind tables: nothing in the stub unwinds. No -fdata-sections: on
    # PE it moves zero-filled buffers out of .bss into the file.
    target_compile_options(${target} PRIVATE -Os
      -fno-asynchronous-unwind-tables -fno-unwind-tables)
  else()
    target_compile_options(${target} PRIVATE -fdata-sections)
  endif()
endfunction()

# sfx_windows_program(target): static linking, no timestamp in the PE header
# (reproducible output), unused sections dropped.
function(sfx_windows_program target)
  target_link_options(${target} PRIVATE
    -static -static-libgcc -static-libstdc++
    -Wl,--gc-sections -Wl,--no-insert-timestamp)
endfunction()

# sfxpack's release build on Linux is hardened as Debian's own packages are
# (lintian asks for both).
if(SFX_RELEASE AND NOT WIN32)
  add_compile_definitions(_FORTIFY_SOURCE=2)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
