/* The guest code as one flat image inside the library's area, far above
   where the tests load a game library: code first, then constants, data and
   zeroed data. */
ENTRY(arm_r2r3)
SECTIONS
{
  . = 0x18000000;
  __code_start = .;
  .text : { *(.text .text.*) }
  __code_end = .;
  .rodata : { *(.rodata .rodata.*) }
  . = ALIGN(16);
  .data : { *(.data .data.*) }
  .bss : { *(.bss .bss.* COMMON) }
  __image_end = .;
  /DISCARD/ : { *(.ARM.exidx* .ARM.extab* .comment .note*) }
}
