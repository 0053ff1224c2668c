#!/usr/bin/env bash
# Compares the dynamic symbol table of a shared library with the global names
# of its version script: every listed name must be exported, nothing else.
# With READELF given, it also checks that the library needs no C++ runtime
# and no other deliverable; with ALLOWED_NEEDED (comma-separated names) as
# well, it needs nothing but the C runtime and those libraries.
# usage: check_exports.sh NM LIBRARY VERSION_SCRIPT [READELF [ALLOWED_NEEDED]]
set -euo pipefail
nm_tool="${1:?usage: check_exports.sh NM LIBRARY VERSION_SCRIPT}"
lib="${2:?missing library}"
map="${3:?missing version script}"
readelf_tool="${4:-}"
allowed_needed="${5:-}"

expected=$(sed -n '/global:/,/local:/p' "$map" | sed -e 's/#.*//' -e '/global:/d' -e '/local:/d' |
  tr -d ' \t;' | sed '/^$/d' | sort -u)
actual=$("$nm_tool" -D --defined-only "$lib" | awk 'NF >= 3 { print $3 }' | sed 's/@.*//' | sort -u)

missing=$(comm -23 <(echo "$expected") <(echo "$actual"))
extra=$(comm -13 <(echo "$expected") <(echo "$actual"))
status=0
if [ -n "$missing" ]; then
  echo "not exported by $lib:"; echo "$missing" | sed 's/^/  /'; status=1
fi
if [ -n "$extra" ]; then
  echo "exported by $lib beyond $map:"; echo "$extra" | sed 's/^/  /'; status=1
fi
if [ -n "$readelf_tool" ]; then
  needed=$("$readelf_tool" -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  bad=$(echo "$needed" | grep -E '^(libstdc\+\+|libgcc_s|libqor)' || true)
  if [ -n "$bad" ]; then
    echo "$lib needs what it must carry or not link:"; echo "$bad" | sed 's/^/  /'; status=1
  fi
  if [ -n "$allowed_needed" ]; then
    allowed=$(echo "$allowed_needed" | tr ',' '\n' | sed '/^$/d')
    other=$(echo "$needed" | sed '/^$/d' | grep -Ev '^(libc|libm|libdl|libpthread|librt|libasan|libubsan)\.so|^ld-linux' |
      grep -vxF "$allowed" || true)
    if [ -n "$other" ]; then
      echo "$lib needs libraries beyond the C runtime and $allowed_needed:"; echo "$other" | sed 's/^/  /'
      status=1
    fi
    for a in $allowed; do
      echo "$needed" | grep -qxF "$a" || { echo "$lib does not link $a"; status=1; }
    done
  fi
fi
[ $status -eq 0 ] && echo "$(echo "$expected" | wc -l) exports of $(basename "$lib") match $(basename "$map")"
exit $status
