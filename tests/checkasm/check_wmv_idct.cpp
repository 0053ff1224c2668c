// The WMV inverse DCT against its reference: dense, sparse, DC-only and
// extreme coefficient blocks, stored to or added to random destinations.
#include "checkasm.h"
#include "dsp/wmv_idct.h"
#include "idct_blocks.h"
#include "reference/reference.h"

void checkasm_check_wmv_idct(CheckRun* run) {
    WmvIdctDSPContext c;
    wmv_idct_dsp_init(&c);
    const struct {
        const char* name;
        IdctAddFn fn, ref;
    } entries[] = {
        {"wmv_idct_block_put", c.idct_put, ref_wmv_idct_block_put},
        {"wmv_idct_block_add", c.idct_add, ref_wmv_idct_block_add},
    };
    for (const auto& e : entries) {
        if (!check_func(run, e.fn, e.name)) continue;
        check_result(run, e.name, check_idct_add(run, e.fn, e.ref));
        bench_idct_add(run, e.name, e.fn, e.ref);
    }
}
