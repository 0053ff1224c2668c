// qorspeed: tempo change with the pitch kept, through the playback speed
// control. Time stamps, durations and segments follow the new speed.
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS
#define QOR_TYPE_SPEED (qor_speed_get_type())
GType qor_speed_get_type(void);
G_END_DECLS

gboolean qor_speed_register(GstPlugin* plugin);
