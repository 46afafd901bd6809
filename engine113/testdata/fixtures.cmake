# The 1.1.3 engine's guest-code fixtures, built by the 32-bit ARM GNU tools:
# the snippets as ARM and as Thumb code with the hand-written functions,
# linked at 0x18000000 into a flat image (fixture.bin, its symbols in
# fixture.syms, as arm-linux-gnueabi-nm prints them), and the same code as a
# static program (fixture_ref) that qemu-arm runs as the reference.
# Included by tests/CMakeLists.txt; sets TRX113_FIXTURE_DIR and the target
# trx113_fixtures when the tools are there.
find_program(TRX_ARM_CC arm-linux-gnueabi-gcc)
find_program(TRX_ARM_NM arm-linux-gnueabi-nm)
find_program(TRX_ARM_OBJCOPY arm-linux-gnueabi-objcopy)
find_program(TRX_QEMU_ARM qemu-arm)
if(NOT TRX_ARM_CC OR NOT TRX_ARM_NM OR NOT TRX_ARM_OBJCOPY OR NOT TRX_QEMU_ARM)
  message(WARNING "arm-linux-gnueabi-gcc or qemu-arm not found (scripts/setup.sh installs them): "
                  "the 1.1.3 engine's guest-code tests are skipped")
  return()
endif()

set(src ${CMAKE_SOURCE_DIR}/engine113/testdata)
set(TRX113_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/fixtures/engine113)
set(out ${TRX113_FIXTURE_DIR})
set(cflags -O2 -march=armv5te -mfloat-abi=soft -ffreestanding -fno-pic -fno-stack-protector
           -fno-unwind-tables -fno-asynchronous-unwind-tables -Wall -Wextra -Werror -I${src})
set(headers ${src}/snippets.h ${src}/libc_snippets.h)

add_custom_command(OUTPUT ${out}/snippets_arm.o
  COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
  COMMAND ${TRX_ARM_CC} ${cflags} -marm -DPFX=arm_ -c ${src}/snippets.c -o ${out}/snippets_arm.o
  DEPENDS ${src}/snippets.c ${headers} VERBATIM)
add_custom_command(OUTPUT ${out}/snippets_thumb.o
  COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
  COMMAND ${TRX_ARM_CC} ${cflags} -mthumb -DPFX=thumb_ -c ${src}/snippets.c -o ${out}/snippets_thumb.o
  DEPENDS ${src}/snippets.c ${headers} VERBATIM)
foreach(set arm thumb)
  add_custom_command(OUTPUT ${out}/libc_snippets_${set}.o
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${TRX_ARM_CC} ${cflags} -m${set} -DPFX=${set}_ -c ${src}/libc_snippets.c -o ${out}/libc_snippets_${set}.o
    DEPENDS ${src}/libc_snippets.c ${headers} VERBATIM)
endforeach()
add_custom_command(OUTPUT ${out}/snippets_asm.o
  COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
  COMMAND ${TRX_ARM_CC} -march=armv5te -c ${src}/snippets_asm.S -o ${out}/snippets_asm.o
  DEPENDS ${src}/snippets_asm.S VERBATIM)
# The memory functions must not become calls to themselves.
add_custom_command(OUTPUT ${out}/support.o
  COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
  COMMAND ${TRX_ARM_CC} ${cflags} -marm -fno-tree-loop-distribute-patterns -c ${src}/support.c -o ${out}/support.o
  DEPENDS ${src}/support.c ${headers} VERBATIM)

set(objects ${out}/snippets_arm.o ${out}/snippets_thumb.o ${out}/snippets_asm.o)
set(libc_objects ${out}/libc_snippets_arm.o ${out}/libc_snippets_thumb.o)
add_custom_command(OUTPUT ${out}/fixture.bin ${out}/fixture.syms
  COMMAND ${TRX_ARM_CC} -nostdlib -nostartfiles -static -Wl,-T,${src}/flat.ld -Wl,--no-warn-rwx-segments -Wl,--build-id=none
          ${objects} ${libc_objects} ${out}/support.o -lgcc -o ${out}/fixture.elf
  COMMAND ${TRX_ARM_OBJCOPY} -O binary ${out}/fixture.elf ${out}/fixture.bin
  COMMAND ${TRX_ARM_NM} ${out}/fixture.elf > ${out}/fixture.syms
  DEPENDS ${objects} ${libc_objects} ${out}/support.o ${src}/flat.ld VERBATIM)
add_custom_command(OUTPUT ${out}/fixture_ref
  COMMAND ${TRX_ARM_CC} -O2 -march=armv5te -mfloat-abi=soft -static -Wall -Werror -I${src}
          ${src}/reference_main.c ${objects} -o ${out}/fixture_ref
  DEPENDS ${src}/reference_main.c ${objects} ${headers} VERBATIM)
# The C-library snippets against glibc.
add_custom_command(OUTPUT ${out}/libc_ref
  COMMAND ${TRX_ARM_CC} -O2 -march=armv5te -mfloat-abi=soft -static -Wall -Werror -I${src}
          ${src}/libc_reference.c ${libc_objects} -lm -o ${out}/libc_ref
  DEPENDS ${src}/libc_reference.c ${libc_objects} ${headers} VERBATIM)
add_custom_target(trx113_fixtures ALL DEPENDS ${out}/fixture.bin ${out}/fixture_ref ${out}/libc_ref)
