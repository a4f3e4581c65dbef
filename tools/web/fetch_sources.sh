#!/usr/bin/env bash
# tools/web/fetch_sources.sh CACHE_DIR SOURCE_PACKAGE...
# Downloads and unpacks Debian source packages into CACHE_DIR/src/NAME-VERSION, at the
# versions of this machine's installed binary packages where there are any. The source
# lines are derived from the machine's own package sources and used for this step only,
# through a private apt state under CACHE_DIR: the machine's apt setup is left as it was.
set -euo pipefail
cache=$1
shift
apt_dir=$cache/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/parts" "$cache/src" "$cache/downloads"

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")

# One-line form: every "deb" line of this release, as "deb-src".
: >"$apt_dir/sources.list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n -E "s/^[[:space:]]*deb([[:space:]].*[[:space:]]${codename}[^[:space:]]*[[:space:]].*)$/deb-src\1/p" "$f" \
    >>"$apt_dir/sources.list"
done
# deb822 form: every stanza of this release with "Types: deb", as "Types: deb-src".
: >"$apt_dir/parts/machine.sources"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  awk -v codename="$codename" '
    function flush() {
      if (stanza != "" && types && suites) print stanza
      stanza = ""; types = 0; suites = 0
    }
    /^[[:space:]]*$/ { flush(); next }
    /^#/ { next }
    /^Types:/ { if ($0 ~ /[[:space:]]deb([[:space:]]|$)/) types = 1; stanza = stanza "Types: deb-src\n"; next }
    /^Suites:/ { if (index($0, codename)) suites = 1 }
    { stanza = stanza $0 "\n" }
    END { flush() }
  ' "$f" >>"$apt_dir/parts/machine.sources"
done
if ! [ -s "$apt_dir/sources.list" ] && ! [ -s "$apt_dir/parts/machine.sources" ]; then
  echo "fetch_sources: no package source of release \"$codename\" in /etc/apt to derive source lines from" >&2
  exit 1
fi

apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::Archives=$apt_dir/archives"
  -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "APT::Sandbox::User=root")
lists_stamp=$apt_dir/lists/.updated
if ! [ -f "$lists_stamp" ] || [ -n "$(find "$lists_stamp" -mmin +1440)" ]; then
  apt-get "${apt_opts[@]}" -qq update
  touch "$lists_stamp"
fi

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
  if [ -f "$dest/.unpacked" ]; then
    echo "$dest"
    continue
  fi
  work=$cache/downloads/$name
  rm -rf "$work" "$dest"
  mkdir -p "$work"
  if ! (cd "$work" && apt-get "${apt_opts[@]}" -qq source --download-only "$name=$version" >&2); then
    echo "fetch_sources: the source of $name $version could not be downloaded" >&2
    missing+=("$name")
    continue
  fi
  dpkg-source --no-check -x "$work"/"${name}"_*.dsc "$dest" >&2
  touch "$dest/.unpacked"
  echo "$dest"
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "fetch_sources: missing source packages: ${missing[*]}" >&2
  exit 1
fi
