// One registration for all elements.
#include "elements.h"

#include "headphone_effect.h"
#include "speed_control.h"
#include "wmv_decoder.h"

// Registers the three elements in turn for both the plug-in module and the static path; the &&
// chain stops at the first failure, so a FALSE return can leave earlier elements registered.
gboolean qorgst_register_elements(GstPlugin* plugin) {
    return qor_wmv_dec_register(plugin) && qor_headphone_register(plugin) && qor_speed_register(plugin);
}

gboolean qorgst_register_static(void) {
    return gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "qor",
                                      "WMV video decoding, headphone effects and speed change",
                                      qorgst_register_elements, "0.1", "Proprietary", "qorplugins", "qorplugins",
                                      "local build");
}
