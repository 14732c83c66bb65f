#!/bin/sh
# Fetches and unpacks Debian source packages for the cross builds (Windows, the browser), from
# the archive this machine already installs from: a private apt list holds the machine's own
# `deb` entries turned into `deb-src`, so the system's lists stay as they are.
#   cmake/debian-source.sh DIR PACKAGE...   unpacks each PACKAGE's source into DIR/PACKAGE
set -eu
[ $# -ge 2 ] || { echo "usage: cmake/debian-source.sh DIR PACKAGE..." >&2; exit 2; }
dir=$(mkdir -p "$1" && cd "$1" && pwd)
shift

command -v dpkg-source >/dev/null || "$(dirname "$0")/install-packages.sh" dpkg-dev

apt="$dir/apt"
mkdir -p "$apt/lists/partial" "$apt/sources.list.d" "$apt/archives/partial"
: >"$apt/sources.list"
# One-line lists: every enabled `deb` line becomes a `deb-src` line.
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$apt/sources.list"
done
# deb822 lists: the stanzas whose types include `deb`, with the type changed.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ {
         sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' \
    "$f" >"$apt/sources.list.d/$(basename "$f")"
done

opts="-o Dir::Etc::SourceList=$apt/sources.list -o Dir::Etc::SourceParts=$apt/sources.list.d
  -o Dir::State::Lists=$apt/lists -o Dir::Cache::Archives=$apt/archives
  -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o APT::Sandbox::User=root"
# shellcheck disable=SC2086
apt-get $opts -qq update

for p in "$@"; do
  [ -d "$dir/$p" ] && continue
  work="$dir/.$p"
  rm -rf "$work" && mkdir -p "$work"
  # The newest version first; an older one where a mirror lacks it (security updates may be
  # listed but not held).
  # shellcheck disable=SC2086
  versions=$(apt-cache $opts showsrc "$p" | sed -n 's/^Version: //p' | sort -rVu)
  ok=""
  for v in $versions; do
    # shellcheck disable=SC2086
    if (cd "$work" && apt-get $opts -qq source "$p=$v" >/dev/null 2>&1); then ok=1; break; fi
    rm -rf "$work" && mkdir -p "$work"
  done
  [ -n "$ok" ] || { echo "debian-source: cannot fetch the source of $p" >&2; exit 1; }
  src=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$src" ] || { echo "debian-source: no source unpacked for $p" >&2; exit 1; }
  mv "$src" "$dir/$p"
  rm -rf "$work"
  echo "Unpacked $p into $dir/$p"
done
