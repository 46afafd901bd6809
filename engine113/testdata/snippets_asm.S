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
        .section .note.GNU-stack,"",%progbits
