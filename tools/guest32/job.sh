#!/bin/sh
# What the test guest does once it is up; its PID 1 runs this from the share.
#
#   /share/job.env     MODE (prepare, test, or script: runs /share/script.sh), TESTS (names of e2e/test_NAME.py),
#                      SLOW (how much slower than the real machine the guest is)
#   /share/payload/    e2e/ (the tests), exe/ (the build's exes), guest32/
#   /share/out/        what comes back: a log of each test, status, loader.txt,
#                      vantrel-win32.png, dmesg.txt
#
# The exes and tests are copied onto the guest's own disk first: Wine maps the
# exes' files into memory, which a 9p share serves badly.
set -u
. /share/job.env
OUT=/share/out
WORK=/root/vantrel
mkdir -p "$OUT"
now() { cut -d' ' -f1 /proc/uptime | cut -d. -f1; }

echo "guest: copying the exes and the tests onto the guest's disk"
rm -rf "$WORK" && mkdir -p "$WORK" && cp -r /share/payload/. "$WORK/"
export VANTREL_EXE_DIR="$WORK/exe" VANTREL_E2E_OUT=/root/e2e-out VANTREL_E2E_SLOW="$SLOW"
export VANTREL_E2E_PREFIX=/root/e2e-out/wineprefix
export PYTHONDONTWRITEBYTECODE=1

if [ "$MODE" = prepare ]; then
  echo "guest: making the Wine prefixes the tests use (about 5 minutes here)"
  start=$(now)
  python3 "$WORK/guest32/prepare.py"
  rc=$?
  echo "guest: prefixes made, exit $rc, $(( $(now) - start )) s"
  rm -rf "$WORK"
  echo "$rc" > "$OUT/status"
  exit "$rc"
fi

if [ "$MODE" = script ]; then
  echo "guest: running the given script"
  sh /share/script.sh 2>&1 | tee "$OUT/script.txt" | sed 's/^/guest: | /'
  echo 0 > "$OUT/status"
  exit 0
fi

status=0
start=$(now)
echo "guest: which Wine loader runs the exe"
timeout 1200 python3 "$WORK/guest32/loader.py" > "$OUT/loader.txt" 2>&1 || status=1
sed 's/^/guest: /' "$OUT/loader.txt"
for name in $TESTS; do
  echo "guest: test $name: running"
  t=$(now)
  timeout 3600 python3 "$WORK/e2e/test_$name.py" > "$OUT/test_$name.txt" 2>&1
  rc=$?
  [ "$rc" -eq 0 ] || status=1
  summary=$(grep -E '^(Ran [0-9]+ test|OK|FAILED)' "$OUT/test_$name.txt" | tr '\n' ' ')
  echo "guest: test $name: exit $rc, $(( $(now) - t )) s: $summary"
  echo "$name $rc $(( $(now) - t )) $summary" >> "$OUT/summary.txt"
done
echo "guest: a picture of the window"
(cd "$WORK" && timeout 900 python3 e2e/show.py) > "$OUT/show.txt" 2>&1
cp "$WORK/build/vantrel.png" "$OUT/vantrel-win32.png" 2>/dev/null \
  || echo "guest: no picture; see show.txt"
cp /root/e2e-out/*.png "$OUT/" 2>/dev/null
cp /root/e2e-out/*.log "$OUT/" 2>/dev/null
dmesg > "$OUT/dmesg.txt" 2>/dev/null
echo "guest: tests done in $(( $(now) - start )) s, status $status"
echo "$status" > "$OUT/status"
