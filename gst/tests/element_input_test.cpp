// Bad input to the elements: caps the decoder cannot take, damaged buffer
// sizes, property values outside their ranges; and the registry view of the
// three elements.
#include <gst/app/gstappsrc.h>
#include <gtest/gtest.h>

#include <cstring>

#include "media/media_file.h"
#include "pipeline_run.h"
#include "sample_file.h"

using namespace qorgst_test;

namespace {

// Returns a new buffer with a copy of the data, which the caller owns until it is pushed. With
// size 0 nothing is copied, so data may be null.
GstBuffer* buffer_of(const void* data, size_t size) {
    GstBuffer* b = gst_buffer_new_allocate(nullptr, size, nullptr);
    if (size) gst_buffer_fill(b, 0, data, size);
    return b;
}

// True when at least one text holds the part as a substring; false for an empty list.
bool contains(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(DecoderInput, CapsItCannotTakeFailNegotiationWithAClearMessage) {
    struct Case {
        const char* caps;
        const char* message;
    };
    // Each message is only the part of the error text to look for. The codec_data is hex, two
    // digits to a byte: 4649 is the two bytes that "got 2 bytes" reports. The caps without a
    // format field are reported as (none), and those without width and height as 0x0.
    const Case cases[] = {
        {"video/x-wmv,wmvversion=3,format=WMVA,width=320,height=240,codec_data=(buffer)46494801",
         "format WMVA is not decoded here"},
        {"video/x-wmv,wmvversion=3,format=WVP2,width=320,height=240,codec_data=(buffer)46494801",
         "format WVP2 is not decoded here"},
        {"video/x-wmv,wmvversion=3,width=320,height=240,codec_data=(buffer)46494801", "format (none) is not decoded"},
        {"video/x-wmv,wmvversion=3,format=WMV3,width=320,height=240", "WMV3 needs the 4-byte sequence header"},
        {"video/x-wmv,wmvversion=3,format=WMV3,width=320,height=240,codec_data=(buffer)4649", "got 2 bytes"},
        {"video/x-wmv,wmvversion=3,format=WVC1,width=320,height=240", "holds no sequence header"},
        {"video/x-wmv,wmvversion=3,format=WVC1,width=320,height=240,codec_data=(buffer)2500000001020304",
         "holds no sequence header"},
        {"video/x-wmv,wmvversion=3,format=WVC1,width=320,height=240,codec_data=(buffer)250000010fdafe",
         "ends inside the sequence header"},
        {"video/x-wmv,wmvversion=2,format=WMV2,width=320,height=240,codec_data=(buffer)b8c3",
         "WMV2 needs its 4-byte codec_data"},
        {"video/x-wmv,wmvversion=1,format=WMV1", "picture size 0x0 is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caps);
        RunOptions opt;
        opt.timeout_seconds = 30;
        opt.feed = [](GstElement* p) {
            GstElement* src = gst_bin_get_by_name(GST_BIN(p), "src");
            // The content of this unit hardly matters, since each case expects the caps to be
            // refused. The bytes after the first two are zero.
            const uint8_t unit[16] = {0x10, 0x20};
            gst_app_src_push_buffer(GST_APP_SRC(src), buffer_of(unit, sizeof unit));
            gst_app_src_end_of_stream(GST_APP_SRC(src));
            gst_object_unref(src);
        };
        const RunResult got = run_pipeline(
            std::string("appsrc name=src format=time caps=\"") + c.caps + "\" ! qorwmvdec name=dec ! fakesink", opt);
        ASSERT_FALSE(got.errors.empty());
        // message_text puts the name of the posting element in front, so this also checks that the
        // error comes from the decoder named dec. The case's own message may stand in the error or
        // in its debug text, as both are joined into one string.
        EXPECT_TRUE(contains(got.errors, "dec: Cannot decode this WMV stream")) << got.errors[0];
        EXPECT_TRUE(contains(got.errors, c.message)) << got.errors[0];
    }
}

// An empty access unit and one larger than a picture can be are decode
// warnings; the stream goes on with the next unit.
TEST(DecoderInput, EmptyAndOversizedUnitsAreDecodeWarnings) {
    if (!media_present()) GTEST_SKIP() << "media folder " << media_dir() << " is missing";
    qorplay::MediaFile media;
    std::string error;
    ASSERT_TRUE(open_sample_media(media_dir() + "/wmv3_main_640x480_4frames.wmv", &media, &error)) << error;
    // The feed below uses units 0 and 1 without further checks.
    ASSERT_GE(media.units.size(), 2u);
    RunOptions opt;
    opt.timeout_seconds = 60;
    opt.feed = [&media](GstElement* p) {
        GstElement* src = gst_bin_get_by_name(GST_BIN(p), "src");
        // n is the picture number at 15 per second, as in the caps. Multiplying before dividing
        // keeps the precision: n = 1 gives 66666666 ns and n = 3 gives 200000000 ns.
        auto push = [src](GstBuffer* b, int n) {
            GST_BUFFER_PTS(b) = static_cast<GstClockTime>(n) * GST_SECOND / 15;
            gst_app_src_push_buffer(GST_APP_SRC(src), b);
        };
        // The two bad units stand between two good ones. Only if decoding goes on after both
        // warnings can the last unit still give its picture.
        push(buffer_of(media.units[0].data.data(), media.units[0].data.size()), 0);
        push(buffer_of(nullptr, 0), 1);
        // 640 * 480 * 3 is 921600, and 65537 more make 987137 bytes, the number expected in the
        // second warning. A change of size here must be repeated there.
        const std::vector<uint8_t> huge(640 * 480 * 3 + 65537, 0x55);
        push(buffer_of(huge.data(), huge.size()), 2);
        push(buffer_of(media.units[1].data.data(), media.units[1].data.size()), 3);
        gst_app_src_end_of_stream(GST_APP_SRC(src));
        gst_object_unref(src);
    };
    const RunResult got = run_pipeline(
        "appsrc name=src format=time caps=\"video/x-wmv,wmvversion=3,format=WMV3,width=640,height=480,"
        "framerate=15/1,codec_data=(buffer)4649480120\" ! qorwmvdec name=dec ! appsink name=sink sync=false",
        opt);
    EXPECT_TRUE(got.eos);
    ASSERT_TRUE(got.errors.empty()) << got.errors[0];
    // One warning for each bad unit and one picture for each good one; a warning does not end the
    // run, while an error would.
    ASSERT_EQ(got.warnings.size(), 2u);
    EXPECT_TRUE(contains(got.warnings, "holds 0 bytes"));
    EXPECT_TRUE(contains(got.warnings, "holds 987137 bytes"));
    EXPECT_EQ(got.pictures.size(), 2u);
}

// Each case pairs a value one step outside the range with the edge value next to it, so a limit
// moved by one in either direction is noticed.
TEST(ElementProperties, OutOfRangeValuesAreRefusedBySpecs) {
    init_gstreamer();
    struct Case {
        const char* element;
        const char* property;
        // 64 bits hold the values of both signed and unsigned properties until the setter below
        // narrows them.
        gint64 bad;
        gint64 good;
    };
    const Case cases[] = {
        {"qorheadphone", "mode", 7, 6},      {"qorheadphone", "mode", -1, 0},   {"qorheadphone", "strength", 8, 7},
        {"qorheadphone", "bass", 10, 9},     {"qorspeed", "rate", 101, 100},     {"qorspeed", "rate", -51, -50},
        {"qorspeed", "block", 3073, 3072},  {"qorspeed", "block", 63, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + "." + c.property + "=" + std::to_string(c.bad));
        GstElement* e = gst_element_factory_make(c.element, nullptr);
        ASSERT_NE(e, nullptr);
        // The spec belongs to the class and is not released here; it must not be used after the
        // element is gone.
        GParamSpec* range = g_object_class_find_property(G_OBJECT_GET_CLASS(e), c.property);
        ASSERT_NE(range, nullptr);
        GValue v = G_VALUE_INIT;
        g_value_init(&v, range->value_type);
        // The setter has to match the type the GValue was initialised with. For an unsigned
        // property, -1 would wrap to 4294967295.
        auto set = [&](gint64 x) {
            if (range->value_type == G_TYPE_UINT) g_value_set_uint(&v, static_cast<guint>(x));
            else g_value_set_int(&v, static_cast<gint>(x));
        };
        set(c.bad);
        // g_param_value_validate returns TRUE when it had to change the value to make it fit. TRUE
        // is therefore right for the bad value and FALSE for the good one, which is set afresh
        // because the first call may have altered v.
        EXPECT_TRUE(g_param_value_validate(range, &v)) << "the property lets the value through";
        set(c.good);
        EXPECT_FALSE(g_param_value_validate(range, &v)) << "the property refuses the edge value";
        g_value_unset(&v);
        gst_object_unref(e);
    }
}

// The three elements are there with their caps and properties, and the
// decoder is the only element of the installation that decodes video/x-wmv.
TEST(Registry, ElementsAndTheOnlyWmvDecoder) {
    init_gstreamer();
    struct Case {
        const char* name;
        const char* klass;
        const char* sink_caps;
        std::vector<const char*> properties;
    };
    const Case cases[] = {
        {"qorwmvdec", "Codec/Decoder/Video", "video/x-wmv, wmvversion=(int)3, format=(string)WVC1", {}},
        {"qorheadphone", "Filter/Effect/Audio", "audio/x-raw, format=(string)S16LE, rate=(int)48000, channels=(int)6",
         {"mode", "strength", "bass"}},
        {"qorspeed", "Filter/Effect/Audio", "audio/x-raw, format=(string)S16LE, rate=(int)44100, channels=(int)2",
         {"rate", "block"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The find returns a reference, which is released at the end of the pass.
        GstElementFactory* f = gst_element_factory_find(c.name);
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(gst_element_factory_get_metadata(f, GST_ELEMENT_METADATA_KLASS), c.klass);
        GstCaps* want = gst_caps_from_string(c.sink_caps);
        // One common format between the wanted caps and a sink template is enough; the template
        // may accept much more.
        EXPECT_TRUE(gst_element_factory_can_sink_any_caps(f, want));
        gst_caps_unref(want);
        // Properties are looked up on the class, which is reached here through an instance.
        GstElement* e = gst_element_factory_create(f, nullptr);
        for (const char* p : c.properties)
            EXPECT_NE(g_object_class_find_property(G_OBJECT_GET_CLASS(e), p), nullptr) << p;
        gst_object_unref(e);
        gst_object_unref(f);
    }
    GstElementFactory* dec = gst_element_factory_find("qorwmvdec");
    // Autoplugging prefers higher ranks, so a rank of at least primary lets playbin choose this
    // decoder. The loop above has already shown that the factory exists.
    EXPECT_GE(gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(dec)), static_cast<guint>(GST_RANK_PRIMARY));
    gst_object_unref(dec);

    GList* all = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_NONE);
    // Bins that take anything (decodebin and friends) decode through their children.
    GList* decoders = nullptr;
    for (GList* l = all; l; l = l->next) {
        bool any = false;
        // Looks for a sink template with ANY caps. Such an element would match each WMV caps below
        // and spoil the count of exactly one taker.
        for (const GList* t = gst_element_factory_get_static_pad_templates(GST_ELEMENT_FACTORY(l->data)); t; t = t->next) {
            auto* tmpl = static_cast<GstStaticPadTemplate*>(t->data);
            GstCaps* caps = gst_static_pad_template_get_caps(tmpl);
            any = any || (tmpl->direction == GST_PAD_SINK && gst_caps_is_any(caps));
            gst_caps_unref(caps);
        }
        // The new list takes its own references, so the full list can be freed while this one is
        // still in use.
        if (!any) decoders = g_list_append(decoders, gst_object_ref(l->data));
    }
    gst_plugin_feature_list_free(all);
    size_t total = 0;
    for (const char* caps : {"video/x-wmv, wmvversion=(int)1", "video/x-wmv, wmvversion=(int)2",
                             "video/x-wmv, wmvversion=(int)3, format=(string)WMV3",
                             "video/x-wmv, wmvversion=(int)3, format=(string)WVC1"}) {
        SCOPED_TRACE(caps);
        GstCaps* c = gst_caps_from_string(caps);
        // FALSE asks for caps that intersect, not for a subset, so a decoder that takes only part
        // of these caps counts too.
        GList* takers = gst_element_factory_list_filter(decoders, c, GST_PAD_SINK, FALSE);
        std::string names;
        // Collects the names so that a failed count says which decoders competed.
        for (GList* l = takers; l; l = l->next) names += std::string(" ") + GST_OBJECT_NAME(l->data);
        ASSERT_EQ(g_list_length(takers), 1u) << names;
        EXPECT_STREQ(GST_OBJECT_NAME(takers->data), "qorwmvdec");
        // Adds the length of the whole decoder list once for each of the four caps. If qorwmvdec
        // were alone, the sum would be 4, so the check for more than 4 proves that there were
        // other decoders to compete with.
        total += g_list_length(decoders);
        gst_plugin_feature_list_free(takers);
        gst_caps_unref(c);
    }
    EXPECT_GT(total, 4u) << "the registry should hold the installation's other decoders too";
    gst_plugin_feature_list_free(decoders);
}
