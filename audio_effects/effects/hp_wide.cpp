#include "hp_wide.h"

extern "C" {

void Vireo_Wide_Init(void) {}

int32_t Vireo_Process_HP_Wide(int16_t *frames, int32_t n)
{
    (void)frames;
    (void)n;
    return 0;
}

}
