#include "hp_pava.h"

extern "C" {

void Vireo_Pava_Init(void) {}

int32_t Vireo_Process_HP_Pava(int16_t *frames, int32_t n)
{
    (void)frames;
    (void)n;
    return 0;
}

}
