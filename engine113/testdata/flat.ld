/* The guest code as one flat image at the library's base: code first, then
   constants, data and zeroed data. */
ENTRY(arm_r2r3)
SECTIONS
{
  . = 0x10000000;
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
