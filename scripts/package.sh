#!/usr/bin/env bash
# Builds the Debian package (dpkg-buildpackage -b: the browser and the tool only, no tests) into
# build-deb/ (or $QUORVILANDER_DEB_DIR), then checks it: lintian reports no error, and the
# installed desktop file and AppStream metainfo validate. Install the result with
#   sudo apt install ./build-deb/quorvilander_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
out=$(realpath -m "${QUORVILANDER_DEB_DIR:-build-deb}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The package is built from a copy, so that the build leaves nothing in the working tree.
mkdir "$work/quorvilander"
tar -C "$source_dir" --exclude=./.git --exclude='./build*' --exclude='./obj-*' --exclude=./screenshots \
    --exclude=./debian/quorvilander --exclude=./debian/.debhelper -cf - . | tar -C "$work/quorvilander" -xf -

# debhelper gives the build a HOME of its own; ccache keeps using the user's cache.
if command -v ccache >/dev/null && [ -z "${CCACHE_DIR:-}" ]; then
  CCACHE_DIR=$(ccache -k cache_dir)
  export CCACHE_DIR
fi
echo "Building the Debian package"
(cd "$work/quorvilander" &&
  DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -b -us -uc >"$work/build.log" 2>&1) || {
  tail -n 60 "$work/build.log" >&2
  echo "dpkg-buildpackage failed" >&2
  exit 1
}
mkdir -p "$out"
rm -f "$out"/quorvilander_*.deb "$out"/quorvilander-dbgsym_*.deb
cp "$work"/quorvilander_*.deb "$work"/*.changes "$out"/
cp "$work"/quorvilander-dbgsym_*.deb "$out"/ 2>/dev/null || true
deb=$(ls "$out"/quorvilander_*.deb)
echo "Built $deb"

status=0
# Warnings and notes are printed for the record; an error fails the check.
if ! lintian --fail-on error --tag-display-limit 0 "$deb"; then
  echo "lintian reports errors" >&2
  status=1
fi

# The files as installed.
root="$work/root"
dpkg-deb -x "$deb" "$root"
required=(usr/bin/quorvilander usr/bin/quorvilander-tool usr/share/quorvilander/defaultPage.html
          usr/share/applications/org.quorvilander.Browser.desktop
          usr/share/metainfo/org.quorvilander.Browser.metainfo.xml
          usr/share/icons/hicolor/scalable/apps/org.quorvilander.Browser.svg)
for file in "${required[@]}"; do
  if [ ! -e "$root/$file" ]; then
    echo "missing from the package: /$file" >&2
    status=1
  fi
done
if [ -d po ] && ! find "$root/usr/share/locale" -name '*.mo' 2>/dev/null | grep -q .; then
  echo "the translations (po/) are missing from the package" >&2
  status=1
fi
desktop-file-validate "$root"/usr/share/applications/*.desktop || status=1
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml || status=1
exit $status
