// Capability answers for the engine. Setting a property changes nothing; the
// request is only logged.
#include "qorcal_plugin.h"

extern "C" {

// Answers capability queries from fixed switch tables, one each for video and audio, while text
// reads as 0 for any id. No session or stored value is involved, so the setters cannot alter a
// later answer. An unlisted id stores 0 and still returns success; only a null answer pointer
// gives -1.
int qorCALBody_Video_GetProperty(int32_t id, uint32_t* answer) {
    if (!answer) return -1;
    uint32_t value = 0;
    switch (id) {
        case 1: value = 1; break;
        case 2: value = 2; break;
        case 82: value = 1; break;
        case 83: value = 1; break;
        case 84: value = 66; break;
        case 97: value = 1; break;
        case 102: value = 1; break;
        case 256: value = 11; break;
        default: value = 0; break;
    }
    *answer = value;
    return 0;
}

// Ids have their own meaning per medium: id 1 answers 3 here but 1 for video.
int qorCALBody_Audio_GetProperty(int32_t id, uint32_t* answer) {
    if (!answer) return -1;
    uint32_t value = 0;
    switch (id) {
        case 1: value = 3; break;
        case 2: value = 2; break;
        case 81: value = 1; break;
        default: value = 0; break;
    }
    *answer = value;
    return 0;
}

int qorCALBody_Text_GetProperty(int32_t /*id*/, uint32_t* answer) {
    if (!answer) return -1;
    *answer = 0;
    return 0;
}

int qorCALBody_Video_SetProperty(int32_t id, int32_t arg, uint32_t value) {
    // With a negative g_nCALLogLevel even this line is dropped, yet the caller still gets 0.
    qorCAL_DebugPrintf("qorCALBody_Video_SetProperty (%d, %d, 0x%x)\n", id, arg, value);
    return 0;
}

int qorCALBody_Audio_SetProperty(int32_t id, int32_t arg, uint32_t value) {
    qorCAL_DebugPrintf("qorCALBody_Audio_SetProperty (%d, %d, 0x%x)\n", id, arg, value);
    return 0;
}

int qorCALBody_Text_SetProperty(int32_t id, int32_t arg, uint32_t value) {
    qorCAL_DebugPrintf("qorCALBody_Text_SetProperty (%d, %d, 0x%x)\n", id, arg, value);
    return 0;
}

}  // extern "C"
