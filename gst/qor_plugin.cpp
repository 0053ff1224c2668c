// The "qor" GStreamer plug-in: the WMV decoder, the headphone effects and the
// speed change.
#include <gst/gst.h>

#include "elements.h"

static gboolean plugin_init(GstPlugin* plugin) { return qorgst_register_elements(plugin); }

#define PACKAGE "qorplugins"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, qor, "WMV video decoding, headphone effects and speed change",
                  plugin_init, "0.1", "Proprietary", "qorplugins", "local build")
