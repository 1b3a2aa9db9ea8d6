# Entry routine of the cursor library. The library holds nothing but resources, so every loader
# notification (process and thread attach and detach) is answered with success: return TRUE and
# pop the three stdcall arguments (module handle, reason, reserved).
        .text
        .globl  _GlintEntry@12
_GlintEntry@12:
        movl    $1, %eax
        ret     $12
