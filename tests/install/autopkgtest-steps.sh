# Inside a scratch root (scratch-root.sh): runs the source package's autopkgtest with the null
# runner, which installs the built package here, and prints its summary lines and exit code.
cd /tmp/scratch
. ./steps-common.sh
dpkg --purge quandor-hilfe >/dev/null 2>&1 || true
rm -rf /var/lib/quandor-hilfe
status=0
autopkgtest --output-dir=/tmp/scratch/out ./*.changes -- null >/tmp/scratch/run.log 2>&1 ||
    status=$?
echo "status: $status"
sed 's/^/summary: /' /tmp/scratch/out/summary 2>/dev/null || true
grep -E '^(version|start|import|smoke):' /tmp/scratch/out/log 2>/dev/null | sed 's/^/log: /' || true
[ "$status" -eq 0 ] || tail -n 40 /tmp/scratch/run.log >&2
