# Inside a scratch root (scratch-root.sh): installs the package of the /opt layout, edits its
# catalog and change history as a user would, upgrades to the new package, reinstalls it and
# purges it. Prints "name: value" lines for the test to compare.
cd /tmp/scratch
. ./steps-common.sh
dpkg --purge quandor-hilfe >/dev/null 2>&1 || true
rm -rf /var/lib/quandor-hilfe
dir=/var/lib/quandor-hilfe
sums() {
    for file in "$@"; do
        printf ' %s' "$(sha256sum <"$file" | cut -d' ' -f1)"
    done
}

quiet dpkg -i old.deb
echo "old-version: $(dpkg-query -W -f='${Version}' quandor-hilfe)"
echo "old-program: $(readlink /usr/bin/quandor-hilfe)"
sqlite3 "$dir/Data.mdb" \
    "INSERT INTO _Strings (Function, Beschreibung) VALUES ('Eigene', 'vor dem Update eingetragen')"
printf 'Änderungsliste\r\n' >"$dir/History.txt"
echo "edited:$(sums "$dir/Data.mdb" "$dir/History.txt")"

quiet dpkg -i new.deb
echo "new-version: $(dpkg-query -W -f='${Version} ${Status}' quandor-hilfe)"
echo "upgraded:$(sums "$dir/Data.mdb" "$dir/History.txt")"
echo "entry: $(sqlite3 "$dir/Data.mdb" "SELECT Beschreibung FROM _Strings WHERE Function = 'Eigene'")"
echo "folder: $(stat -c '%a %U %G' "$dir")"
echo "catalog: $(stat -c '%a %U %G' "$dir/Data.mdb")"
echo "opt: $(test -e /opt/quandor-hilfe && echo left || echo gone)"
echo "program: $(stat -c '%F' /usr/bin/quandor-hilfe)"
echo "desktop: $(ls /usr/share/applications | grep -i quandor | tr '\n' ' ')"
echo "opened: $(holds_open "$dir/Data.mdb")"
echo "after-run:$(sums "$dir/Data.mdb")"

quiet dpkg -i new.deb
echo "reinstalled:$(sums "$dir/Data.mdb" "$dir/History.txt")"
quiet dpkg --purge quandor-hilfe
echo "purged:$(sums "$dir/Data.mdb" "$dir/History.txt") $(dpkg-query -W -f='${Status}' quandor-hilfe 2>/dev/null || echo gone)"
