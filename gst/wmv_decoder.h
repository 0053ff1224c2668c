// qorwmvdec: a GstVideoDecoder over the decoder library's handle API for
// video/x-wmv (WMV1, WMV2, WMV3 and WVC1), giving I420 pictures.
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS
#define QOR_TYPE_WMV_DEC (qor_wmv_dec_get_type())
GType qor_wmv_dec_get_type(void);
G_END_DECLS

gboolean qor_wmv_dec_register(GstPlugin* plugin);
