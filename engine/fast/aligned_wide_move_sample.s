# An aligned 256-bit and an aligned 512-bit store to memory, and an aligned
# register move: check_wide_moves.cmake must reject this object.
	.text
	.globl	aligned_wide_move_sample
aligned_wide_move_sample:
	vmovdqa	%ymm0, 32(%rsp)
	vmovdqa64	%zmm1, (%rax)
	vmovaps	%ymm2, %ymm3
	ret
