/* Raw guest image: everything in one piece from GUEST_BASE, entry first. */
ENTRY(_start)
SECTIONS
{
  . = GUEST_BASE;
  .text : { KEEP(*(.text.start)) *(.text*) *(.rodata*) }
  .data : { *(.data*) }
  .bss  : { *(.bss*) *(COMMON) }
  /DISCARD/ : { *(.ARM.attributes) *(.comment) *(.note*) }
}
