#include "hp_kiv.h"

extern "C" {

void Vireo_Kiv_Init(void) {}

int32_t Vireo_Process_HP_Kiv(int16_t *frames, int32_t n)
{
    (void)frames;
    (void)n;
    return 0;
}

}
