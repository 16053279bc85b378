#!/usr/bin/env bash
# Downloads Debian's source package PACKAGE into FOLDER through an apt configuration of its
# own, from the archive the machine already uses (deb822 or one-line sources), without
# touching the machine's apt sources. The Windows builds take hidapi's and Qt Base's
# sources this way.
# Usage: fetch-debian-source.sh PACKAGE FOLDER
set -euo pipefail
package=$1
R=$2
mkdir -p "$R/lists/partial" "$R/cache/archives/partial"
uri=$("$(dirname "${BASH_SOURCE[0]}")/debian-archive.sh")
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite main" > "$R/sources.list"
o=(-o Dir::Etc::SourceList="$R/sources.list" -o Dir::Etc::SourceParts=/dev/null
   -o Dir::State::Lists="$R/lists" -o Dir::Cache="$R/cache")
apt-get "${o[@]}" -qq update
(cd "$R" && apt-get "${o[@]}" -qq --download-only source "$package")
