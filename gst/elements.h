// Registers the three elements on a plug-in; the plug-in module and the test
// programs (which register them statically) share it.
#pragma once

#include <gst/gst.h>

gboolean qorgst_register_elements(GstPlugin* plugin);
// Registers the elements as a static plug-in of this process.
gboolean qorgst_register_static(void);
