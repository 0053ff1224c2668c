// The WMV inverse DCT against its reference: dense, sparse, DC-only and
// extreme coefficient blocks, stored to or added to random destinations.
#include "checkasm.h"
#include "dsp/wmv_idct.h"
#include "reference/reference.h"

void checkasm_check_wmv_idct(CheckRun* run) {
    WmvIdctDSPContext c;
    wmv_idct_dsp_init(&c);
    const IdctAddForm forms[] = {
        {"wmv_idct_block_put", c.idct_put, ref_wmv_idct_block_put},
        {"wmv_idct_block_add", c.idct_add, ref_wmv_idct_block_add},
    };
    check_idct_add_forms(run, forms, static_cast<int>(sizeof forms / sizeof forms[0]));
}
