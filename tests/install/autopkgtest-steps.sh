# Inside a scratch root (scratch-root.sh): runs the source package's autopkgtest with the null
# runner, which installs the built package here, and prints its summary lines and exit code.
cd /tmp/scratch
. ./steps-common.sh
dpkg --purge quandor-hilfe >/dev/null 2>&1 || true
rm -rf /var/lib/quandor-hilfe
# A machine whose catalog its users edited: the test runs on a catalog of its own and leaves
# this one as it is.
quiet dpkg -i ./quandor-hilfe_*.deb
sqlite3 /var/lib/quandor-hilfe/Data.mdb \
    "INSERT INTO _Strings (Function, Beschreibung) VALUES ('Eigene', 'vor dem Test eingetragen')"
edited=$(sha256sum </var/lib/quandor-hilfe/Data.mdb)
status=0
autopkgtest --output-dir=/tmp/scratch/out ./*.changes -- null >/tmp/scratch/run.log 2>&1 ||
    status=$?
echo "status: $status"
echo "catalog: $([ "$(sha256sum </var/lib/quandor-hilfe/Data.mdb)" = "$edited" ] && echo kept || echo changed)"
sed 's/^/summary: /' /tmp/scratch/out/summary 2>/dev/null || true
grep -E '^(version|start|import|smoke):' /tmp/scratch/out/log 2>/dev/null | sed 's/^/log: /' || true
[ "$status" -eq 0 ] || tail -n 40 /tmp/scratch/run.log >&2
