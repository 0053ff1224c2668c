#!/usr/bin/env bash
# gst-inspect-1.0 over the built plug-in: the three elements with their caps
# and properties, and no other element of the installation taking video/x-wmv
# as a decoder.
set -uo pipefail
export GST_PLUGIN_PATH="$1"
fail=0
expect() {  # element, then patterns its description must show
  local element=$1; shift
  local out
  out=$(gst-inspect-1.0 "$element" 2>&1) || { echo "FAIL: gst-inspect-1.0 $element: $out"; fail=1; return; }
  for p in "$@"; do
    grep -q -- "$p" <<<"$out" || { echo "FAIL: $element does not show '$p'"; fail=1; }
  done
}
expect qorwmvdec "video/x-wmv" "wmvversion: { (int)1, (int)2, (int)3 }" "format: I420" "Codec/Decoder/Video" "primary"
expect qorheadphone "audio/x-raw" "channels: { (int)1, (int)2, (int)6 }" "mode " "strength " "bass " \
  "Range: 0 - 6" "Range: 0 - 7" "Range: 0 - 9"
expect qorspeed "audio/x-raw" "rate " "Range: -50 - 100" "block " "Range: 64 - 3072"
# Every decoder of the installation whose sink takes video/x-wmv.
takers=$(gst-inspect-1.0 2>/dev/null | awk -F': ' '{print $2}' | sort -u | while read -r el; do
  [ -n "$el" ] || continue
  info=$(gst-inspect-1.0 "$el" 2>/dev/null) || continue
  grep -q 'Klass.*Decoder' <<<"$info" || continue
  grep -q 'video/x-wmv' <<<"$info" && echo "$el"
done)
echo "decoders taking video/x-wmv: ${takers:-none}"
[ "$takers" = "qorwmvdec" ] || { echo "FAIL: expected qorwmvdec alone"; fail=1; }
exit $fail
