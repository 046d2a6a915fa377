#!/usr/bin/env bash
# Seals a copy of the release with a throw-away code-signing certificate made
# here, and fails unless every binary carries a signature osslsigncode
# verifies against that certificate, the notes and sums say so, and the
# signed binaries still load and work under Wine: the import-library caller
# runs against the signed DLLs, and the signed pagebinder.exe answers a job
# file it refuses as the unsigned one does.
#   check_signing.sh RELEASE_DIR RELEASE_NAME IMPORT_CALLER.exe BINARY...
# RELEASE_DIR: build/win/release (the release folders, unsigned/ and
# seal_release.py's source beside this script).
set -euo pipefail
release_dir=${1:?release dir} name=${2:?release name} caller=${3:?caller}
shift 3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/camtools-signing.XXXXXX)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 2 -subj "/CN=camtools test signing" \
        -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
cp -a "$release_dir/$name" "$release_dir/$name-debug" "$work/"
CAMTOOLS_SIGN_CERT=$work/cert.pem CAMTOOLS_SIGN_KEY=$work/key.pem \
  /usr/bin/python3 "$here/../seal_release.py" --date-file "$release_dir/../source_date_epoch" \
    --osslsigncode osslsigncode --unsigned "$release_dir/unsigned" --binaries "$@" \
    --folder "$work/$name" --archive "$work/$name.zip" \
    --debug-folder "$work/$name-debug" --debug-archive "$work/$name-debug.zip"

for binary in "$@"; do
  if ! osslsigncode verify -CAfile "$work/cert.pem" -in "$work/$name/bin/$binary" >"$work/verify.log" 2>&1; then
    fail "$binary: signature does not verify"
    tail -5 "$work/verify.log"
  fi
  cmp -s "$work/$name/bin/$binary" "$release_dir/$name/bin/$binary" && fail "$binary: not changed by signing"
done
grep -q "CN=camtools test signing" "$work/$name/docs/signature.txt" || fail "signature.txt does not name the certificate"
(cd "$work/$name" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the signed files"

# The signed DLLs, found through WINEPATH as beside the add-on.
bin_windows="Z:${work//\//\\}\\$name\\bin"
WINEPATH=$bin_windows "$here/../../scripts/winerun" "$caller" >"$work/caller.log" 2>&1 ||
  { fail "the import-library caller fails against the signed DLLs"; cat "$work/caller.log"; }
if [ -f "$work/$name/bin/pagebinder.exe" ]; then
  # A job file with a short header: refused with a message and exit 1 before
  # anything is read or changed, the same for both runs whatever D: holds.
  jobs=${CAMTOOLS_DRIVE_D:?no test drive D:}/tq_conf/temp
  mkdir -p "$jobs"
  [ -e "$jobs/pagebinder_temp.dat" ] && mv "$jobs/pagebinder_temp.dat" "$work/job.saved"
  printf 'job' >"$jobs/pagebinder_temp.dat"
  signed=$("$here/../../scripts/winerun" "$work/$name/bin/pagebinder.exe" </dev/null 2>/dev/null; echo "exit $?")
  unsigned=$("$here/../../scripts/winerun" "$release_dir/unsigned/pagebinder.exe" </dev/null 2>/dev/null; echo "exit $?")
  rm -f "$jobs/pagebinder_temp.dat"
  [ -e "$work/job.saved" ] && mv "$work/job.saved" "$jobs/pagebinder_temp.dat"
  [ "$signed" = "$unsigned" ] || fail "signed pagebinder.exe answers '$signed', unsigned '$unsigned'"
  [[ $signed == *"exit 1" ]] || fail "pagebinder.exe accepted a job file with a short header: '$signed'"
fi
echo "signed and verified: $*"
exit $status
