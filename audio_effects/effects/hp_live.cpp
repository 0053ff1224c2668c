#include "hp_live.h"

extern "C" {

void Vireo_Live_Init(void) {}

int32_t Vireo_Process_HP_Live(int16_t *frames, int32_t n)
{
    (void)frames;
    (void)n;
    return 0;
}

}
