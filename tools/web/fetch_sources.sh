#!/usr/bin/env bash
# tools/web/fetch_sources.sh CACHE_DIR SOURCE_PACKAGE...
# Downloads and unpacks Debian source packages into CACHE_DIR/src/NAME-VERSION, at the
# versions of this machine's installed binary packages where there are any. The source
# lines are derived from the machine's own package sources and used for this step only,
# through a private apt state under CACHE_DIR: the machine's apt setup is left as it was.
set -euo pipefail
cache=$1
shift
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
mkdir -p "$cache/src" "$cache/downloads"

# A private apt state in DIR whose source lines are the machine's own "deb" lines of this
# release as "deb-src", their suite names changed to SUITE (the release itself, or a newer
# one): the same addresses and keys, so apt checks the indexes' signatures as usual.
# Sets apt_opts for that state.
apt_state() { # DIR SUITE
  local apt_dir=$1 suite=$2 f
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/parts"
  # One-line form. A newer suite takes only the main archive's lines (not -updates, -security).
  : >"$apt_dir/sources.list"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    if [ "$suite" = "$codename" ]; then
      sed -n -E "s/^[[:space:]]*deb([[:space:]].*[[:space:]]${codename}[^[:space:]]*[[:space:]].*)$/deb-src\1/p" "$f"
    else
      sed -n -E "s/^[[:space:]]*deb([[:space:]].*[[:space:]])${codename}([[:space:]].*)$/deb-src\1${suite}\2/p" "$f"
    fi >>"$apt_dir/sources.list"
  done
  # deb822 form: every stanza of this release with "Types: deb", as "Types: deb-src".
  : >"$apt_dir/parts/machine.sources"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v codename="$codename" -v suite="$suite" '
      function flush() {
        if (stanza != "" && types && suites) print stanza
        stanza = ""; types = 0; suites = 0
      }
      /^[[:space:]]*$/ { flush(); next }
      /^#/ { next }
      /^Types:/ { if ($0 ~ /[[:space:]]deb([[:space:]]|$)/) types = 1; stanza = stanza "Types: deb-src\n"; next }
      /^Suites:/ {
        if (suite == codename) { if (index($0, codename)) suites = 1 }
        else {
          n = split(substr($0, 8), list, /[[:space:]]+/)
          for (i = 1; i <= n; i++) if (list[i] == codename) suites = 1
          if (suites) { stanza = stanza "Suites: " suite "\n"; next }
        }
      }
      { stanza = stanza $0 "\n" }
      END { flush() }
    ' "$f" >>"$apt_dir/parts/machine.sources"
  done
  if ! [ -s "$apt_dir/sources.list" ] && ! [ -s "$apt_dir/parts/machine.sources" ]; then
    echo "fetch_sources: no package source of release \"$codename\" in /etc/apt to derive source lines from" >&2
    return 1
  fi
  apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::Archives=$apt_dir/archives"
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "APT::Sandbox::User=root")
  local stamp=$apt_dir/lists/.updated
  if ! [ -f "$stamp" ] || [ -n "$(find "$stamp" -mmin +1440)" ]; then
    apt-get "${apt_opts[@]}" -qq update || return 1
    touch "$stamp"
  fi
}

# The archive's copy of a source can be gone from a mirror while its index still names it
# (seen here: a release's tarball answering 404). Then the source comes from the newest
# suite instead, its files checked against the signed index, as apt-get source would. The
# .dsc is written from the index's own stanza when the mirror lacks it too.
newer_suite=unstable
# Run in a subshell (its apt state is its own): prints the tree it unpacked.
fetch_newer() { # NAME -> unpacks the newer suite's source of NAME
  local name=$1 dest work stanza version dir base upstream hash file
  apt_state "$cache/apt-$newer_suite" "$newer_suite" || return 1
  stanza=$(apt-cache "${apt_opts[@]}" showsrc "$name" 2>/dev/null | awk -v n="$name" '
    /^Package: / { keep = ($2 == n); if (keep) out = "" }
    keep { out = out $0 "\n" }
    /^$/ { if (keep && out != "") { done = 1; exit } }
    END { if (keep && out != "") printf "%s", out }')
  [ -n "$stanza" ] || return 1
  version=$(sed -n 's/^Version: //p' <<<"$stanza" | head -n1)
  dir=$(sed -n 's/^Directory: //p' <<<"$stanza" | head -n1)
  base=$(apt-get "${apt_opts[@]}" -qq source --print-uris "$name=$version" 2>/dev/null |
    sed -n -E "s/^'([^']*)\/[^/']*\.dsc'.*/\1/p" | head -n1)
  [ -n "$version" ] && [ -n "$dir" ] && [ -n "$base" ] || return 1
  upstream=${version#*:}
  upstream=${upstream%-*}
  dest=$cache/src/$name-$upstream
  if [ -f "$dest/.unpacked" ]; then
    echo "$dest"
    return 0
  fi
  rm -rf "$dest"
  work=$cache/downloads/$name-$newer_suite
  rm -rf "$work" && mkdir -p "$work"
  while read -r hash _ file; do
    [ -n "$file" ] || continue
    case "$file" in *.dsc) continue ;; esac
    /usr/lib/apt/apt-helper "${apt_opts[@]}" -qq download-file "$base/$file" "$work/$file" "SHA256:$hash" >&2 || return 1
  done < <(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on' <<<"$stanza")
  # The stanza is the .dsc's fields, named for the index; the .dsc itself leaves out.
  awk '
    /^Package: / { print "Source: " substr($0, 10); next }
    /^(Directory|Priority|Section|Package-List|Extra-Source-Only):/ { skip = 1; next }
    /^[^ ]/ { skip = 0 }
    skip { next }
    / [^ ]+\.dsc$/ { next }
    { print }' <<<"$stanza" >"$work/${name}_${version#*:}.dsc"
  echo "fetch_sources: $name from $newer_suite ($version), the release's copy being unavailable" >&2
  dpkg-source --no-check -x "$work/${name}_${version#*:}.dsc" "$dest" >&2 || return 1
  touch "$dest/.unpacked"
  echo "$dest"
}

apt_state "$cache/apt" "$codename" || exit 1
missing=()
for spec in "$@"; do
  # NAME or NAME:BINARY (the binary package whose installed version to match).
  name=${spec%%:*}
  binary=${spec#*:}
  version=""
  if [ "$binary" != "$spec" ]; then
    version=$(dpkg-query -W -f='${source:Version}' "$binary" 2>/dev/null || true)
  fi
  if [ -z "$version" ]; then
    version=$(apt-get "${apt_opts[@]}" -qq source --print-uris "$name" 2>/dev/null |
      sed -n -E "s/.*'[^']*\\.dsc' ${name}_([^ ]+)\\.dsc .*/\\1/p" | head -n1)
  fi
  if [ -z "$version" ]; then
    echo "fetch_sources: no source package \"$name\" in the derived source lines" >&2
    missing+=("$name")
    continue
  fi
  upstream=${version#*:}
  upstream=${upstream%-*}
  dest=$cache/src/$name-$upstream
  # A source that came from the newer suite: its tree, named in this file.
  fallback=$dest.from-$newer_suite
  if [ -f "$fallback" ] && [ -f "$(cat "$fallback")/.unpacked" ]; then
    cat "$fallback"
    continue
  fi
  if [ -f "$dest/.unpacked" ]; then
    echo "$dest"
    continue
  fi
  work=$cache/downloads/$name
  rm -rf "$work" "$dest"
  mkdir -p "$work"
  if (cd "$work" && apt-get "${apt_opts[@]}" -qq source --download-only "$name=$version" >&2); then
    dpkg-source --no-check -x "$work"/"${name}"_*.dsc "$dest" >&2
    touch "$dest/.unpacked"
    echo "$dest"
    continue
  fi
  echo "fetch_sources: the source of $name $version could not be downloaded; trying $newer_suite" >&2
  newer_dest=$(fetch_newer "$name" | tail -n 1) || newer_dest=""
  if [ -z "$newer_dest" ]; then
    echo "fetch_sources: no source of $name in $newer_suite either" >&2
    missing+=("$name")
    continue
  fi
  echo "$newer_dest" >"$fallback"
  echo "$newer_dest"
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "fetch_sources: missing source packages: ${missing[*]}" >&2
  exit 1
fi
