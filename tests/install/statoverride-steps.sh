# Inside a scratch root (scratch-root.sh): an owner and mode of the catalog folder that the admin
# registered with dpkg-statoverride outlast a reinstall, count on a fresh install, and the
# package's own come back once the override is gone. Prints "name: value" lines.
cd /tmp/scratch
. ./steps-common.sh
dir=/var/lib/quandor-hilfe
dpkg --purge quandor-hilfe >/dev/null 2>&1 || true
rm -rf "$dir"
quiet dpkg -i new.deb
echo "installed: $(stat -c '%a %U %G' "$dir")"
# Only the group, and nobody else, may even read the catalog here.
quiet dpkg-statoverride --update --add root quandor-hilfe 2770 "$dir"
echo "overridden: $(stat -c '%a %U %G' "$dir")"
quiet dpkg -i new.deb
echo "reinstalled: $(stat -c '%a %U %G' "$dir")"
quiet dpkg-reconfigure quandor-hilfe
echo "reconfigured: $(stat -c '%a %U %G' "$dir")"
echo "opened: $(holds_open "$dir/Data.mdb" Strings.Left)"
quiet dpkg --purge quandor-hilfe
rm -rf "$dir"
quiet dpkg -i new.deb
echo "fresh-with-override: $(stat -c '%a %U %G' "$dir")"
quiet dpkg-statoverride --remove "$dir"
quiet dpkg -i new.deb
echo "without-override: $(stat -c '%a %U %G' "$dir")"
# An owner the system knows by no name, registered as dpkg-statoverride takes it: "#" and the
# number (a user of a directory service, say).
quiet dpkg-statoverride --update --add '#4321' '#4321' 0750 "$dir"
quiet dpkg -i new.deb
echo "numeric-override: $(stat -c '%a %u %g' "$dir")"
quiet dpkg-statoverride --remove "$dir"
quiet dpkg --purge quandor-hilfe
