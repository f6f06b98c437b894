// The tables file the build computed (tools/zarvo-dsp-tables), as read-only
// data of each program; the core finds it by these two names.
#ifndef ZARVO_DSP_TABLES_FILE
#error "ZARVO_DSP_TABLES_FILE (the computed tables) comes from CMakeLists.txt"
#endif

asm(".pushsection .rodata.zarvo_dsp_tables,\"a\"\n"
    ".balign 4096\n"
    ".globl zarvo_dsp_tables\n"
    ".type zarvo_dsp_tables, @object\n"
    "zarvo_dsp_tables:\n"
    ".incbin \"" ZARVO_DSP_TABLES_FILE "\"\n"
    ".globl zarvo_dsp_tables_end\n"
    ".type zarvo_dsp_tables_end, @object\n"
    "zarvo_dsp_tables_end:\n"
    ".popsection\n");
