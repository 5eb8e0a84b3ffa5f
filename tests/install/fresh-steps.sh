# Inside a scratch root (scratch-root.sh): installs the new package where none was and starts
# its program, then removes and purges it, once with the catalog as the package made it and once
# with an edited one. Prints "name: value" lines for the test to compare.
cd /tmp/scratch
. ./steps-common.sh
dpkg --purge quandor-hilfe >/dev/null 2>&1 || true
rm -rf /var/lib/quandor-hilfe
dpkg -i new.deb >/tmp/scratch/install.log 2>&1 || { cat /tmp/scratch/install.log >&2; exit 1; }
# What a first install says beyond dpkg's own lines: nothing.
echo "install-said: $(grep -v -e '^Selecting previously unselected' -e '^(Reading database' \
    -e '^Preparing to unpack' -e '^Unpacking ' -e '^Setting up ' -e '^Processing triggers' \
    /tmp/scratch/install.log | tr '\n' ' ')"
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

# Remove keeps the package's record, so that a purge later still runs its postrm.
quiet dpkg --remove quandor-hilfe
echo "removed: $(dpkg-query -W -f='${db:Status-Abbrev}' quandor-hilfe) $(ls -A "$dir" | tr '\n' ' ')"
dpkg --purge quandor-hilfe >/tmp/scratch/purge.log 2>&1
echo "purged-untouched: $(test -e "$dir" && echo "left: $(ls -A "$dir" | tr '\n' ' ')" || echo gone)"
echo "purge-said: $(grep '^quandor-hilfe: ' /tmp/scratch/purge.log || true)"
echo "group: $(getent group quandor-hilfe >/dev/null && echo kept || echo gone)"

# A catalog with an entry of its own stays, with the change history, and purge says where.
quiet dpkg -i new.deb
sqlite3 "$dir/Data.mdb" \
    "INSERT INTO _Strings (Function, Beschreibung) VALUES ('Eigene', 'vor dem Löschen eingetragen')"
printf 'Änderungsliste\r\n' >"$dir/History.txt"
dpkg --purge quandor-hilfe >/tmp/scratch/purge.log 2>&1
echo "purged-edited: $(ls -A "$dir" | tr '\n' ' ')"
echo "entry: $(sqlite3 "$dir/Data.mdb" "SELECT Beschreibung FROM _Strings WHERE Function = 'Eigene'")"
echo "purge-said-edited: $(grep '^quandor-hilfe: ' /tmp/scratch/purge.log || true)"
