# Guest programs: small ARM/Thumb programs assembled (or compiled) with the
# cross toolchain into raw images that run on the emulated bus and CPU.
#
#   orvex_guest(NAME src.S [more.S ...] [BASE 0xA0000000])
#
# produces ${ORVEX_GUEST_DIR}/NAME.bin (raw bytes from BASE, default 0) and
# NAME.elf beside it; the target guest_NAME builds it and the target
# orvex_guests depends on every guest.

find_program(ARM_GCC arm-none-eabi-gcc REQUIRED)
find_program(ARM_OBJCOPY arm-none-eabi-objcopy REQUIRED)

set(ORVEX_GUEST_DIR ${CMAKE_BINARY_DIR}/guests)
set(ORVEX_GUEST_LD ${CMAKE_SOURCE_DIR}/tests/guest/guest.ld)
file(MAKE_DIRECTORY ${ORVEX_GUEST_DIR})
add_custom_target(orvex_guests ALL)

function(orvex_guest name)
  cmake_parse_arguments(G "" "BASE;CPU" "" ${ARGN})
  if(NOT G_BASE)
    set(G_BASE 0)
  endif()
  if(NOT G_CPU)
    set(G_CPU xscale)
  endif()
  set(srcs)
  foreach(s ${G_UNPARSED_ARGUMENTS})
    list(APPEND srcs ${CMAKE_CURRENT_SOURCE_DIR}/${s})
  endforeach()
  # The files the sources include are not tracked one by one: a change to
  # any header or include file beside a source or in tests/guest rebuilds
  # the guest.
  set(incs)
  foreach(s ${srcs} ${ORVEX_GUEST_LD})
    get_filename_component(dir ${s} DIRECTORY)
    file(GLOB found ${dir}/*.h ${dir}/*.inc)
    list(APPEND incs ${found})
  endforeach()
  set(elf ${ORVEX_GUEST_DIR}/${name}.elf)
  set(bin ${ORVEX_GUEST_DIR}/${name}.bin)
  add_custom_command(
    OUTPUT ${bin}
    COMMAND ${ARM_GCC} -mcpu=${G_CPU} -marm -O2 -nostdlib -ffreestanding
            -I${CMAKE_SOURCE_DIR}/tests/guest
            -Wl,-T,${ORVEX_GUEST_LD} -Wl,--defsym=GUEST_BASE=${G_BASE}
            -Wl,--no-warn-rwx-segments
            -o ${elf} ${srcs}
    COMMAND ${ARM_OBJCOPY} -O binary ${elf} ${bin}
    DEPENDS ${srcs} ${ORVEX_GUEST_LD} ${incs}
    COMMENT "Assembling guest ${name}"
    VERBATIM)
  add_custom_target(guest_${name} DEPENDS ${bin})
  add_dependencies(orvex_guests guest_${name})
endfunction()
