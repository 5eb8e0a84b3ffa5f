# Inside a scratch root (scratch-root.sh): installs the new package where none was and starts
# its program. Prints "name: value" lines for the test to compare.
cd /tmp/scratch
. ./steps-common.sh
dpkg --purge quandor-hilfe >/dev/null 2>&1 || true
rm -rf /var/lib/quandor-hilfe
quiet dpkg -i new.deb
dir=/var/lib/quandor-hilfe
echo "folder: $(stat -c '%a %U %G' "$dir")"
echo "catalog: $(stat -c '%a %U %G' "$dir/Data.mdb")"
cmp -s "$dir/Data.mdb" /usr/share/quandor-hilfe/Data.mdb && echo "sample: copied"
echo "opened: $(holds_open "$dir/Data.mdb" Strings.Left)"
uid=$(getent passwd quandor-web | cut -d: -f3)
if [ -n "$uid" ] && [ "$uid" -lt 1000 ] && ! id -nG quandor-web | grep -qw quandor-hilfe; then
    echo "web user: system, no editor"
fi
if [ -e /etc/systemd/system/multi-user.target.wants/quandor-web.service ]; then
    echo "web service: enabled"
else
    echo "web service: not enabled"
fi
