@ Hand-written guest code for the runner's and the hook table's tests. Each
@ function is a global symbol; labels *_at name the instructions tests hook.
        .syntax unified
        .text

@ ---- ARM ------------------------------------------------------------------
        .arm
        .align  2

        .global arm_r2r3
        .type   arm_r2r3, %function
arm_r2r3:                       @ -> r2 | r3 << 32
        mov     r0, r2
        mov     r1, r3
        bx      lr

        .global arm_sp_arg5
        .type   arm_sp_arg5, %function
arm_sp_arg5:                    @ -> sp | [sp] << 32 (sp at entry, argument 5)
        mov     r0, sp
        ldr     r1, [sp]
        bx      lr

        .global arm_arg6
        .type   arm_arg6, %function
arm_arg6:                       @ -> argument 6
        ldr     r0, [sp, #4]
        bx      lr

        .global arm_r2_across
        .type   arm_r2_across, %function
arm_r2_across:                  @ (stub) r2 = 5, call the stub, -> r2
        push    {r4, lr}
        mov     r4, r0
        mov     r2, #5
        blx     r4
        mov     r0, r2
        pop     {r4, pc}

        .global arm_read
        .type   arm_read, %function
arm_read:                       @ (address) -> the word there
        ldr     r0, [r0]
        bx      lr

        .global arm_hints
        .type   arm_hints, %function
arm_hints:                      @ (address) PLD, YIELD, -> 7
        pld     [r0]
        .word   0xe320f001      @ yield
        mov     r0, #7
        bx      lr

        .global arm_udf
        .type   arm_udf, %function
arm_udf:
        mov     r0, #1
        .global arm_udf_at
arm_udf_at:
        .word   0xe7f000f0      @ udf
        bx      lr

        .global arm_cond
        .type   arm_cond, %function
arm_cond:                       @ (a) a ? a + 100 : 1
        cmp     r0, #0
        .global arm_cond_at
arm_cond_at:
        addne   r0, r0, #100
        moveq   r0, #1
        bx      lr

@ (n >= 1) -> 3n: the body is reached by falling through once and by jumps
@ after; the conditional branch is a block of its own.
        .macro  loop_fn name
        .global \name, \name\()_body, \name\()_branch, \name\()_exit
        .type   \name, %function
\name:
        mov     r1, #0
\name\()_body:
        add     r1, r1, #3
        subs    r0, r0, #1
\name\()_branch:
        bne     \name\()_body
\name\()_exit:
        mov     r0, r1
        bx      lr
        .endm
        loop_fn arm_loop
        loop_fn arm_rec_loop

@ (a) -> (a + 1) * 2 + 5; <name>_at is the instruction in the middle. One
@ copy per hook test, since hooks stay for the life of the process.
        .macro  mid_fn name
        .global \name, \name\()_at
        .type   \name, %function
\name:
        add     r0, r0, #1
\name\()_at:
        add     r0, r0, r0
        add     r0, r0, #5
        bx      lr
        .endm
        mid_fn  arm_mid
        mid_fn  arm_mid_pre
        mid_fn  arm_mid_chain
        mid_fn  arm_mid_order1
        mid_fn  arm_mid_order2
        mid_fn  arm_mid_late
        mid_fn  arm_mid_nested
        mid_fn  arm_mid_continue
        mid_fn  arm_mid_dup
        mid_fn  arm_mid_stress
        mid_fn  arm_mid_counted

        .global arm_callee
        .type   arm_callee, %function
arm_callee:                     @ (a) -> a + 1
        add     r0, r0, #1
        bx      lr

        .global arm_caller
        .type   arm_caller, %function
arm_caller:                     @ (a) -> a + callee(a) * 2
        push    {r4, lr}
        mov     r4, r0
        bl      arm_callee
        add     r0, r4, r0, lsl #1
        pop     {r4, pc}

        .global arm_deep
        .type   arm_deep, %function
arm_deep:                       @ (n) recursion with 256-byte frames
        push    {r4, lr}
        sub     sp, sp, #256
        str     r0, [sp]
        subs    r0, r0, #1
        blne    arm_deep
        add     sp, sp, #256
        pop     {r4, pc}

        .global arm_svc_first
        .type   arm_svc_first, %function
arm_svc_first:                  @ a supervisor call as a function's first instruction
        .global arm_svc_first_at
arm_svc_first_at:
        svc     #1
        bx      lr

@ ---- Thumb ----------------------------------------------------------------
        .thumb
        .align  2

        .global thumb_r2r3
        .type   thumb_r2r3, %function
        .thumb_func
thumb_r2r3:
        adds    r0, r2, #0
        adds    r1, r3, #0
        bx      lr

        .global thumb_add16
        .type   thumb_add16, %function
        .thumb_func
thumb_add16:                    @ (a) -> a + 7, one 16-bit instruction at a time
        adds    r0, r0, #1
        .global thumb_add16_at
thumb_add16_at:
        adds    r0, r0, #2
        adds    r0, r0, #4
        bx      lr

        .align  2
        .global thumb_bl24
        .type   thumb_bl24, %function
        .thumb_func
thumb_bl24:                     @ (a) -> a + 3 + 1, through a BL at 2 mod 4
        push    {lr}
        .global thumb_bl24_at
thumb_bl24_at:
        bl      thumb_helper
        adds    r0, r0, #1
        pop     {pc}

        .type   thumb_helper, %function
        .thumb_func
thumb_helper:
        adds    r0, r0, #3
        bx      lr

        .macro  thumb_loop_fn name
        .align  2
        .global \name, \name\()_body, \name\()_exit
        .type   \name, %function
        .thumb_func
\name:                         @ (n >= 1) -> 3n
        movs    r1, #0
\name\()_body:
        adds    r1, r1, #3
        subs    r0, r0, #1
        bne     \name\()_body
\name\()_exit:
        movs    r0, r1
        bx      lr
        .endm
        thumb_loop_fn thumb_loop
        thumb_loop_fn thumb_rec_loop

        .global thumb_read
        .type   thumb_read, %function
        .thumb_func
thumb_read:
        ldr     r0, [r0]
        bx      lr

@ ---- Game-code shapes of the rule hooks' tests ---------------------------
@ The level forms: flags from cmp r2, r3, the form at *_at, then an ARM
@ tail reads the flags: -> value | NZCV << 32.
        .align  2
        .global thumb_level_ldrsb, thumb_level_ldrsb_at
        .type   thumb_level_ldrsb, %function
        .thumb_func
thumb_level_ldrsb:              @ (byte, _, a, b) -> the byte read as a signed byte
        sub     sp, #8
        str     r0, [sp]
        add     r0, sp, #0
        movs    r1, #0
        cmp     r2, r3
thumb_level_ldrsb_at:
        ldrsb   r0, [r0, r1]
        add     sp, #8
        ldr     r1, =arm_flags_tail
        bx      r1

        .align  2
        .global thumb_level_asrs, thumb_level_asrs_at
        .type   thumb_level_asrs, %function
        .thumb_func
thumb_level_asrs:               @ (x, _, a, b) -> x >> 24, arithmetic
        cmp     r2, r3
thumb_level_asrs_at:
        asrs    r0, r0, #24
        ldr     r1, =arm_flags_tail
        bx      r1
        .ltorg

        .align  2
        .global thumb_level_limit, thumb_level_limit_at
        .type   thumb_level_limit, %function
        .thumb_func
thumb_level_limit:              @ () -> 9998 from the literal pool
thumb_level_limit_at:
        ldr     r0, 1f
        bx      lr
        .align  2
1:      .word   9998

        .align  2
        .global thumb_level_restore, thumb_level_restore_at
        .type   thumb_level_restore, %function
        .thumb_func
thumb_level_restore:            @ (target) -> 9999 from the literal pool, the target at sp + 0x14
        sub     sp, #24
        str     r0, [sp, #20]
thumb_level_restore_at:
        ldr     r0, 1f
        add     sp, #24
        bx      lr
        .align  2
1:      .word   9999

@ A game function of six arguments: records them (record6_args), stores
@ record6_value at record6_at when that is set, counts its calls and
@ returns record6_result.
        .align  2
        .global thumb_record6
        .type   thumb_record6, %function
        .thumb_func
thumb_record6:
        push    {r4, r5, lr}
        ldr     r4, =record6_args
        str     r0, [r4]
        str     r1, [r4, #4]
        str     r2, [r4, #8]
        str     r3, [r4, #12]
        ldr     r5, [sp, #12]
        str     r5, [r4, #16]
        ldr     r5, [sp, #16]
        str     r5, [r4, #20]
        ldr     r5, [r4, #24]
        adds    r5, r5, #1
        str     r5, [r4, #24]
        ldr     r4, =record6_at
        ldr     r5, [r4]
        cmp     r5, #0
        beq     1f
        ldr     r4, =record6_value
        ldr     r4, [r4]
        str     r4, [r5]
1:      ldr     r4, =record6_result
        ldr     r0, [r4]
        pop     {r4, r5, pc}
        .ltorg

@ The map chip loader's shape: (stub, depth) calls the stub, then itself
@ with depth - 1 while depth > 0.
        .align  2
        .global thumb_chip_nested
        .type   thumb_chip_nested, %function
        .thumb_func
thumb_chip_nested:
        push    {r4, r5, lr}
        movs    r4, r0
        movs    r5, r1
        blx     r4
        cmp     r5, #0
        beq     1f
        movs    r0, r4
        subs    r1, r5, #1
        bl      thumb_chip_nested
1:      pop     {r4, r5, pc}

@ loadSaveFile's shape: (record, name) stores the two words before the name
@ in the record {data, size}.
        .align  2
        .global thumb_load_save
        .type   thumb_load_save, %function
        .thumb_func
thumb_load_save:
        subs    r1, #8
        ldr     r2, [r1]
        str     r2, [r0]
        ldr     r2, [r1, #4]
        str     r2, [r0, #4]
        bx      lr

        .arm
        .align  2
arm_flags_tail:                 @ r1 = NZCV
        mrs     r1, cpsr
        lsr     r1, r1, #28
        bx      lr

        .bss
        .align  2
        .global record6_args, record6_at, record6_value, record6_result
record6_args:   .space  28      @ six arguments, then the call count
record6_at:     .space  4
record6_value:  .space  4
record6_result: .space  4
        .section .note.GNU-stack,"",%progbits
