#!/usr/bin/env bash
# The app starts without the camera's libraries: it must not link OpenCV, PipeWire or the camera
# portal itself (they come with the camera module, loaded when face tracking needs it), and the
# module must be where the app looks for it.
set -euo pipefail
app=$1
module=$2
needed=$(readelf -d "$app" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || { echo "FAIL: no NEEDED entries read from $app"; exit 1; }
if bad=$(grep -E '^lib(opencv|pipewire|portal|gstapp|gstvideo)' <<<"$needed"); then
  echo "FAIL: $app links the camera's libraries directly:"; echo "$bad"; exit 1
fi
readelf -d "$module" | grep -q 'libopencv_core' || { echo "FAIL: $module does not link OpenCV"; exit 1; }
[ "$(realpath "$(dirname "$app")/../lib/quorvilander/$(basename "$module")")" = "$(realpath "$module")" ] ||
  { echo "FAIL: $module is not in lib/quorvilander beside $(dirname "$app")"; exit 1; }
echo "ok: $(wc -l <<<"$needed") libraries linked directly, none of the camera's"
