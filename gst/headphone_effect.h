// qorheadphone: a GstAudioFilter running the sound-effect engine in place on
// S16 mono, stereo or 5.1 (mixed down to stereo) audio.
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS
#define QOR_TYPE_HEADPHONE (qor_headphone_get_type())
GType qor_headphone_get_type(void);
G_END_DECLS

gboolean qor_headphone_register(GstPlugin* plugin);
