#!/usr/bin/python3
"""The web view in a real browser: headless Chromium driven by Selenium against a quandor-web
that the test starts on a small catalog of its own."""
import argparse
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

try:
    from selenium import webdriver
    from selenium.common.exceptions import NoAlertPresentException, StaleElementReferenceException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support import expected_conditions as EC
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:  # scripts/deps.sh installs python3-selenium
    print("python3-selenium fehlt", file=sys.stderr)
    sys.exit(77)

ARGS = None
SCRIPT_NAME = "<script>window.gehackt = 1; document.title = 'gehackt'</script>"

CATEGORIES = {
    "_Strings": ["Trim", "Left", "Mid"],
    "_Datum": ["AddDays"],
    "_Debug": ["SetDebugInfo"],
    "_Böse": [SCRIPT_NAME, "a/b?c#d%e"],
}


def make_catalog(path, categories=None):
    db = sqlite3.connect(path)
    for table, names in (categories or CATEGORIES).items():
        db.execute('CREATE TABLE "%s" ("ID" INTEGER PRIMARY KEY, "Function" TEXT, '
                   '"Beschreibung" TEXT, "Deklaration" TEXT, "Argumente" TEXT, "Rueckgabe" TEXT, '
                   '"Hinweise" TEXT, "Beispiel" TEXT, "Stand" TEXT)' % table)
        for name in names:
            description = "Beschreibung von " + name
            if name == SCRIPT_NAME:
                description = SCRIPT_NAME + " & \"Zitat\""
            db.execute('INSERT INTO "%s" ("Function", "Beschreibung", "Deklaration", "Argumente", '
                       '"Rueckgabe", "Hinweise", "Beispiel", "Stand") VALUES (?,?,?,?,?,?,?,?)'
                       % table,
                       (name, description, "Public Function %s() As String" % name,
                        "Argumente von " + name, "Rückgabe von " + name, "Hinweise zu " + name,
                        "Dim s As String\r\ns = %s()" % name, "05.03.2008/A"))
    db.execute('CREATE TABLE "_Log_" ("A" TEXT, "B" TEXT, "C" TEXT, "D" TEXT)')
    db.execute('INSERT INTO "_Log_" VALUES (?,?,?,?)',
               ("Deklaration eins\r\nzweite Zeile", "Deklaration zwei",
                "Debuggen mit SetDebugInfo", "Logging-Stufen"))
    db.commit()
    db.close()


def start_chromium(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = ARGS.chromium
    for flag in ("--headless", "--disable-gpu", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=1366,768", "--lang=de-DE",
                 "--user-data-dir=" + profile):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses root without it
    return webdriver.Chrome(service=Service(executable_path=ARGS.chromedriver), options=options)


def start_web(folder):
    """quandor-web on a free port for the catalog in `folder`: the process and its address."""
    server = subprocess.Popen([ARGS.web, "--ordner=" + folder, "--listen", "127.0.0.1:0"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    seen = ""
    for line in server.stdout:
        seen += line
        match = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if match:
            break
    else:
        server.kill()
        raise RuntimeError("quandor-web did not start: " + seen)
    return server, "http://127.0.0.1:%s" % match.group(1)


class Browser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="quandor-web-")
        cls.db = os.path.join(cls.dir, "Data.mdb")
        make_catalog(cls.db)
        cls.server, cls.base = start_web(cls.dir)
        cls.driver = start_chromium(os.path.join(cls.dir, "profil"))
        cls.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": cls.base,
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.terminate()
        cls.server.wait()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def open(self, path):
        self.driver.get(self.base + path)

    def wait(self, condition):
        # A form sent with Enter replaces the page while the condition reads it: an element of
        # the old page goes stale, which only means the new page is not there yet.
        return WebDriverWait(self.driver, 20,
                             ignored_exceptions=[StaleElementReferenceException]).until(condition)

    def heading(self):
        return self.driver.find_element(By.CSS_SELECTOR, "h1.caption").text

    def focused(self):
        return self.driver.switch_to.active_element

    def copied(self, box):
        """What the copy button of the box puts on the clipboard, once it says it did."""
        self.driver.find_element(By.CSS_SELECTOR, "button[data-kopiere=%s]" % box).click()
        self.wait(lambda d: d.find_element(By.CSS_SELECTOR, ".meldung").text)
        return self.driver.execute_async_script(
            "var done = arguments[0];"
            "navigator.clipboard.readText().then(done, function (e) { done('FEHLER ' + e); });")

    def test_start_page_greets_and_lists_the_categories_in_bold_red(self):
        self.open("/")
        self.assertEqual(self.driver.find_element(By.TAG_NAME, "html").get_attribute("lang"), "de")
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, ".gruss").text,
                         "Willkommen bei der Hilfe der")
        categories = self.driver.find_elements(By.CSS_SELECTOR, ".baum .kategorie")
        self.assertEqual([c.text for c in categories], ["_Böse", "_Datum", "_Debug", "_Strings"])
        # The window's red, darker so that it stands out from white 4.5 : 1 and more.
        self.assertEqual(categories[0].value_of_css_property("color"), "rgba(180, 0, 0, 1)")
        self.assertEqual(categories[0].value_of_css_property("font-weight"), "700")
        self.screenshot("start-1366x768")

    def test_quick_find_completes_and_a_pick_opens_the_entry(self):
        self.open("/")
        box = self.driver.find_element(By.ID, "ziel")
        box.click()
        box.send_keys("str")
        # The text grows to the first caption, the rest selected; the list shows the others.
        self.wait(lambda d: box.get_attribute("value") == "Strings.Left")
        self.wait(lambda d: d.find_element(By.ID, "vorschlaege").is_displayed())
        items = [li.text for li in self.driver.find_elements(By.CSS_SELECTOR, "#vorschlaege li")]
        self.assertEqual(items, ["Strings.Left", "Strings.Mid", "Strings.Trim"])
        box.send_keys("m")  # replaces the selected completion: nothing begins with "strm"
        self.wait(lambda d: box.get_attribute("value") == "Strm")
        box.send_keys(Keys.BACKSPACE, "ings.m")  # "Str" again
        self.wait(lambda d: box.get_attribute("value") == "Strings.Mid")
        self.screenshot("schnellsuche-1366x768")
        box.send_keys(Keys.ARROW_DOWN, Keys.ENTER)
        self.wait(EC.url_to_be(self.base + "/Strings.Mid"))
        self.assertEqual(self.heading(), "Strings.Mid")
        self.assertEqual(self.driver.find_element(By.ID, "beschreibung").text,
                         "Beschreibung von Mid")
        self.assertEqual(self.driver.find_element(By.ID, "deklaration").text,
                         "Public Function Mid() As String")
        self.assertEqual(self.driver.find_element(By.ID, "beispiel").text,
                         "Dim s As String\ns = Mid()")
        headings = [h.text for h in self.driver.find_elements(By.CSS_SELECTOR, "article h2")]
        self.assertEqual(headings, ["Deklaration", "Argumente", "Rückgabewert",
                                    "Sonstige Hinweise", "Beispiel"])
        self.screenshot("eintrag-1366x768")
        # The address bar's link, pasted elsewhere, opens the same entry.
        link = self.driver.current_url
        self.driver.switch_to.new_window("tab")
        self.driver.get(link)
        self.assertEqual(self.heading(), "Strings.Mid")
        self.driver.close()
        self.driver.switch_to.window(self.driver.window_handles[0])

    def test_quick_find_without_completion_jumps_by_the_form(self):
        self.open("/")
        box = self.driver.find_element(By.ID, "ziel")
        box.send_keys("datum.")
        self.wait(lambda d: box.get_attribute("value") == "Datum.AddDays")
        box.send_keys(Keys.DELETE, Keys.ENTER)  # the completion taken away; the form sends "datum."
        self.wait(EC.url_to_be(self.base + "/Datum.AddDays"))

    def test_search_with_only_beschreibung_ticked(self):
        self.open("/suche")
        for caption in ("Funktionen", "Deklarationen", "Beispiele"):
            self.driver.find_element(By.XPATH, "//label[normalize-space()='%s']" % caption).click()
        ticked = [b.get_attribute("name") for b in
                  self.driver.find_elements(By.CSS_SELECTOR, "fieldset input:checked")]
        self.assertEqual(ticked, ["beschreibung"])
        text = self.driver.find_element(By.ID, "suchtext")
        text.send_keys("AddDays()", Keys.ENTER)  # only in declarations and examples
        self.wait(lambda d: d.find_element(By.ID, "ergebniszeile").text)
        self.assertEqual(self.driver.find_element(By.ID, "ergebniszeile").text,
                         "0 Übereinstimmungen gefunden")
        text = self.driver.find_element(By.ID, "suchtext")
        text.clear()
        text.send_keys("beschreibung von m", Keys.ENTER)
        self.wait(lambda d: d.find_element(By.ID, "ergebniszeile").text ==
                  "1 Übereinstimmung gefunden")
        hits = [a.text for a in self.driver.find_elements(By.CSS_SELECTOR, ".treffer a")]
        self.assertEqual(hits, ["Strings.Mid"])
        self.driver.find_element(By.LINK_TEXT, "Strings.Mid").click()
        self.wait(EC.url_to_be(self.base + "/Strings.Mid"))

    def test_random_entry_and_help_pages(self):
        self.open("/")
        self.driver.find_element(By.LINK_TEXT, "Funktion per Zufall").click()
        self.wait(EC.presence_of_element_located((By.CSS_SELECTOR, "h1.caption")))
        self.assertIn(self.heading(), [t[1:] + "." + n for t, ns in CATEGORIES.items() for n in ns])
        self.driver.find_element(By.LINK_TEXT, "Hilfe").click()
        self.wait(EC.url_to_be(self.base + "/hilfe"))
        self.assertEqual(self.driver.find_element(By.ID, "hilfe-0").text,
                         "Deklaration eins\nzweite Zeile")
        self.driver.find_element(By.LINK_TEXT, "Logging").click()
        self.wait(EC.url_to_be(self.base + "/hilfe/logging"))
        self.assertEqual(self.driver.find_element(By.ID, "hilfe-3").text, "Logging-Stufen")
        self.driver.find_element(By.LINK_TEXT, "Debug.SetDebugInfo").click()
        self.wait(EC.url_to_be(self.base + "/Debug.SetDebugInfo"))

    def test_copy_button_puts_the_declaration_on_the_clipboard(self):
        self.open("/Strings.Left")
        button = self.driver.find_element(By.CSS_SELECTOR, "button[data-kopiere=deklaration]")
        self.assertTrue(button.is_displayed())
        self.assertEqual(self.copied("deklaration"), "Public Function Left() As String")
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, ".meldung").text,
                         "In die Zwischenablage kopiert")

    def test_copy_keeps_the_line_breaks_of_the_catalog(self):
        self.open("/Strings.Left")
        self.assertEqual(self.copied("beispiel"), "Dim s As String\r\ns = Left()")

    def test_copy_and_the_page_keep_the_line_breaks_a_text_begins_with(self):
        example = "Dim s As String\r\ns = SetDebugInfo()"
        db = sqlite3.connect(self.db)
        try:
            db.execute('UPDATE "_Debug" SET "Beispiel" = ? WHERE "Function" = ?',
                       ("\r\n\r\nSetDebugInfo True", "SetDebugInfo"))
            db.commit()
            self.open("/Debug.SetDebugInfo")
            shown = self.driver.execute_script(
                "return document.getElementById('beispiel').textContent")
            self.assertEqual(shown, "\n\nSetDebugInfo True")
            self.assertEqual(self.copied("beispiel"), "\r\n\r\nSetDebugInfo True")
        finally:
            db.execute('UPDATE "_Debug" SET "Beispiel" = ? WHERE "Function" = ?',
                       (example, "SetDebugInfo"))
            db.commit()
            db.close()

    def test_the_quick_find_lists_names_that_hold_the_text_anywhere(self):
        self.open("/")
        box = self.driver.find_element(By.ID, "ziel")
        box.send_keys("Mid")
        self.wait(lambda d: d.find_element(By.ID, "vorschlaege").is_displayed())
        items = [li.text for li in self.driver.find_elements(By.CSS_SELECTOR, "#vorschlaege li")]
        self.assertEqual(items, ["Strings.Mid"])
        # Nothing begins with "Mid": the text stays as typed.
        self.assertEqual(box.get_attribute("value"), "Mid")
        box.send_keys(Keys.ARROW_DOWN, Keys.ENTER)
        self.wait(EC.url_to_be(self.base + "/Strings.Mid"))

    def test_the_entries_before_and_after_and_a_link_to_each_heading(self):
        self.open("/Strings.Mid")
        self.driver.find_element(By.CSS_SELECTOR, "a[rel=next]").click()
        self.wait(EC.url_to_be(self.base + "/Strings.Trim"))
        self.driver.find_element(By.CSS_SELECTOR, "a.anker[href='#h-beispiel']").click()
        self.wait(EC.url_to_be(self.base + "/Strings.Trim#h-beispiel"))

    def test_keyboard_alone_reaches_everything(self):
        self.open("/Strings.Mid")
        wanted = set()
        for element in self.driver.find_elements(By.CSS_SELECTOR, "a, button, input"):
            if element.is_displayed() and element.is_enabled():
                wanted.add(element.id)
        body = self.driver.find_element(By.TAG_NAME, "body")
        body.click()
        reached = set()
        for _ in range(len(wanted) + 5):
            self.driver.switch_to.active_element.send_keys(Keys.TAB)
            reached.add(self.focused().id)
        self.assertEqual(wanted - reached, set())
        # Enter on a focused link follows it; the search then works by keys alone.
        search = self.driver.find_element(By.LINK_TEXT, "Suchen")
        while self.focused().id != search.id:
            self.focused().send_keys(Keys.TAB)
        self.focused().send_keys(Keys.ENTER)
        self.wait(EC.url_to_be(self.base + "/suche"))
        self.assertEqual(self.focused().get_attribute("id"), "suchtext")
        self.focused().send_keys("trim", Keys.ENTER)
        self.wait(lambda d: d.find_element(By.ID, "ergebniszeile").text ==
                  "1 Übereinstimmung gefunden")
        # Tab from the text reaches the first hit; Enter opens it.
        hit = self.driver.find_element(By.CSS_SELECTOR, ".treffer a")
        for _ in range(20):
            if self.focused().id == hit.id:
                break
            self.focused().send_keys(Keys.TAB)
        self.focused().send_keys(Keys.ENTER)
        self.wait(EC.url_to_be(self.base + "/Strings.Trim"))

    def test_a_script_in_the_catalog_shows_as_text_and_runs_nothing(self):
        self.open("/B%C3%B6se." + "".join("%%%02X" % b for b in SCRIPT_NAME.encode()))
        self.assertEqual(self.heading(), "Böse." + SCRIPT_NAME)
        self.assertEqual(self.driver.find_element(By.ID, "beschreibung").text,
                         SCRIPT_NAME + " & \"Zitat\"")
        self.assertIsNone(self.driver.execute_script("return window.gehackt;"))
        self.assertNotEqual(self.driver.title, "gehackt")
        with self.assertRaises(NoAlertPresentException):
            self.driver.switch_to.alert.text
        # And the name with the characters that split an address has its own.
        self.open("/")
        self.driver.find_element(By.CSS_SELECTOR, ".baum details").click()
        self.driver.find_element(By.LINK_TEXT, "a/b?c#d%e").click()
        self.wait(lambda d: self.heading() == "Böse.a/b?c#d%e")

    def test_a_change_of_the_catalog_shows_at_the_next_page_load(self):
        self.open("/Datum.AddDays")
        self.assertEqual(self.driver.find_element(By.ID, "beschreibung").text,
                         "Beschreibung von AddDays")
        db = sqlite3.connect(self.db)
        db.execute('UPDATE "_Datum" SET "Beschreibung" = ? WHERE "Function" = ?',
                   ("Neu: Tage dazuzählen", "AddDays"))
        db.commit()
        db.close()
        self.driver.refresh()
        self.assertEqual(self.driver.find_element(By.ID, "beschreibung").text,
                         "Neu: Tage dazuzählen")

    def test_dark_scheme(self):
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-color-scheme", "value": "dark"}]})
        try:
            self.open("/Strings.Mid")
            ground = self.driver.find_element(By.TAG_NAME, "body").value_of_css_property(
                "background-color")
            self.assertEqual(ground, "rgba(22, 22, 22, 1)")
            self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, "h1.caption")
                             .value_of_css_property("color"), "rgba(255, 128, 128, 1)")
            self.screenshot("eintrag-dunkel-1366x768")
            self.open("/suche?text=von&beschreibung=1")
            self.screenshot("suche-dunkel-1366x768")
        finally:
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})

    def test_phone_sized_window(self):
        self.driver.set_window_size(390, 844)
        try:
            self.open("/Strings.Mid")
            width = self.driver.execute_script("return document.documentElement.scrollWidth;")
            inner = self.driver.execute_script("return window.innerWidth;")
            self.assertLessEqual(width, inner, "no sideways scrolling on a phone")
            self.screenshot("eintrag-telefon")
            self.open("/suche?text=von&beschreibung=1&deklarationen=1")
            width = self.driver.execute_script("return document.documentElement.scrollWidth;")
            self.assertLessEqual(width, inner, "the hits, too")
            self.screenshot("suche-telefon")
        finally:
            self.driver.set_window_size(1366, 768)

    def screenshot(self, name):
        if ARGS.screenshots:
            os.makedirs(ARGS.screenshots, exist_ok=True)
            self.driver.save_screenshot(os.path.join(ARGS.screenshots, name + ".png"))


AXE_RUN = """
var done = arguments[arguments.length - 1];
axe.run(document, {resultTypes: ['violations']}).then(function (result) {
  done(result.violations.map(function (v) {
    return v.id + ' (' + v.help + '): ' + v.nodes.map(function (n) {
      return n.target.join(' ') + (n.failureSummary ? ' [' + n.failureSummary + ']' : '');
    }).join('; ');
  }));
}, function (error) { done(['axe failed: ' + error]); });
"""


class Accessibility(unittest.TestCase):
    """axe-core finds no violation on any kind of page, in the light and the dark scheme: a
    small catalog (the start page's tree), one with more entries than the start page lists, a
    page of hits with the links to the others, the quick find's open list, and the pages of
    refusals and failures."""

    @classmethod
    def setUpClass(cls):
        with open(ARGS.axe, encoding="utf-8") as script:
            cls.axe = script.read()
        cls.dir = tempfile.mkdtemp(prefix="quandor-web-axe-")
        small = os.path.join(cls.dir, "klein")
        big = os.path.join(cls.dir, "gross")
        broken = os.path.join(cls.dir, "kaputt")
        for folder in (small, big, broken):
            os.makedirs(folder)
        make_catalog(os.path.join(small, "Data.mdb"),
                     dict(CATEGORIES, _Viele=["Eintrag%03d" % i for i in range(120)]))
        make_catalog(os.path.join(big, "Data.mdb"),
                     {"_Gross": ["Funktion%04d" % i for i in range(5001)]})
        make_catalog(os.path.join(broken, "Data.mdb"), CATEGORIES)
        cls.servers = []
        cls.small = cls.start(small)
        cls.big = cls.start(big)
        cls.broken = cls.start(broken)
        # Another file, which is no catalog, in the third one's place.
        with open(os.path.join(broken, "Data.neu"), "wb") as damaged:
            damaged.write(b"x" * 8192)
        os.replace(os.path.join(broken, "Data.neu"), os.path.join(broken, "Data.mdb"))
        cls.driver = start_chromium(os.path.join(cls.dir, "profil"))
        cls.driver.set_script_timeout(120)

    @classmethod
    def start(cls, folder):
        server, base = start_web(folder)
        cls.servers.append(server)
        return base

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        for server in cls.servers:
            server.terminate()
            server.wait()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def violations(self):
        self.driver.execute_script(self.axe)
        return self.driver.execute_async_script(AXE_RUN)

    def check(self, what, prepare=None):
        for scheme in ("light", "dark"):
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-color-scheme", "value": scheme}]})
            if prepare:
                prepare()
            with self.subTest(page=what, scheme=scheme):
                self.assertEqual(self.violations(), [])
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})

    def test_every_kind_of_page(self):
        pages = [
            ("start page", self.small, "/"),
            ("start page with the categories only", self.big, "/"),
            ("category", self.small, "/kategorie/Strings"),
            ("entry", self.small, "/Strings.Mid"),
            ("entry with markup in its name", self.small,
             "/B%C3%B6se." + "".join("%%%02X" % b for b in SCRIPT_NAME.encode())),
            ("help", self.small, "/hilfe"),
            ("help on logging", self.small, "/hilfe/logging"),
            ("search form", self.small, "/suche"),
            ("a page of hits", self.small, "/suche?text=eintrag&funktionen=1"),
            ("the last page of hits", self.small, "/suche?text=eintrag&funktionen=1&seite=2"),
            ("hits in the texts", self.small,
             "/suche?text=von&beschreibung=1&deklarationen=1&beispiele=1"),
            ("no hits", self.small, "/suche?text=nichtda&funktionen=1"),
            ("a page of hits that is not there", self.small,
             "/suche?text=eintrag&funktionen=1&seite=7"),
            ("not found", self.small, "/nichts"),
            ("quick find without a hit", self.small, "/springen?ziel=xyz"),
            ("no such asset", self.small, "/assets/nichts.css"),
            ("a request too long", self.small, "/" + "a" * 17000),
            ("a catalog that cannot be read", self.broken, "/"),
        ]
        for what, base, path in pages:
            self.driver.get(base + path)
            self.check(what)

    def test_the_start_page_with_every_category_open(self):
        self.driver.get(self.small + "/")

        def open_all():
            self.driver.execute_script(
                "document.querySelectorAll('details').forEach(function (d) { d.open = true; });")
        self.check("start page, categories open", open_all)

    def test_the_quick_find_with_its_list_open(self):
        self.driver.get(self.small + "/")
        box = self.driver.find_element(By.ID, "ziel")
        box.send_keys("e")
        WebDriverWait(self.driver, 20).until(
            lambda d: d.find_element(By.ID, "vorschlaege").is_displayed())
        box.send_keys(Keys.ARROW_DOWN)
        self.check("quick find, list open")


class WindowSaves(unittest.TestCase):
    """An entry saved by the real window shows at the next page load, on the file and on a
    server catalog (qh-test-window-session makes the catalog and drives the window)."""

    def saved_in_the_window_shows(self, engine):
        session = subprocess.Popen([ARGS.window_session, engine], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, text=True)
        profile = tempfile.mkdtemp(prefix="quandor-web-profil-")
        server = driver = None
        try:
            folder = session.stdout.readline().strip()
            self.assertTrue(os.path.isdir(folder), folder)
            server, base = start_web(folder)
            driver = start_chromium(profile)
            driver.get(base + "/Strings.Mid")
            text = lambda: driver.find_element(By.ID, "beschreibung").text
            self.assertEqual(text(), "Beschreibung von Mid")
            session.stdin.write("save _Strings Mid <b>im Fenster</b> gespeichert\n")
            session.stdin.flush()
            self.assertEqual(session.stdout.readline().strip(), "ok")
            driver.refresh()
            self.assertEqual(text(), "Beschreibung von Mid <b>im Fenster</b> gespeichert")
            self.versions_show_the_save(driver, base)
        finally:
            if driver:
                driver.quit()
            if server:
                server.terminate()
                server.wait()
            session.stdin.write("quit\n")
            session.stdin.close()
            session.wait()
            shutil.rmtree(profile, ignore_errors=True)

    def versions_show_the_save(self, driver, base):
        """The entry's versions page has the window's save and the text it found before, and
        the found one beside today's marks what the save added; axe-core finds no fault in it,
        light or dark."""
        driver.find_element(By.LINK_TEXT, "Versionen").click()
        self.wait_for(driver, EC.url_to_be(base + "/Strings.Mid/versionen"))
        rows = driver.find_elements(By.CSS_SELECTOR, "table.versionen tbody tr")
        self.assertEqual(len(rows), 2, [row.text for row in rows])
        self.assertTrue(rows[0].text.endswith("bearbeitet"), rows[0].text)
        self.assertIn("ohne Version geändert", rows[1].text)
        rows[1].find_element(By.TAG_NAME, "a").click()
        added = " ".join(mark.text for mark in
                         driver.find_elements(By.CSS_SELECTOR, ".vergleich ins"))
        self.assertIn("<b>im Fenster</b> gespeichert", added)
        self.assertEqual(driver.find_elements(By.CSS_SELECTOR, ".vergleich del"), [])
        with open(ARGS.axe, encoding="utf-8") as script:
            axe = script.read()
        driver.set_script_timeout(120)
        for scheme in ("light", "dark"):
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-color-scheme", "value": scheme}]})
            driver.execute_script(axe)
            with self.subTest(scheme=scheme):
                self.assertEqual(driver.execute_async_script(AXE_RUN), [])

    @staticmethod
    def wait_for(driver, condition):
        WebDriverWait(driver, 30).until(condition)

    def test_on_the_file(self):
        self.saved_in_the_window_shows("sqlite")

    def test_on_a_server_catalog(self):
        self.saved_in_the_window_shows("postgres")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", required=True)
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--chromedriver", default="/usr/bin/chromedriver")
    parser.add_argument("--window-session", required=True)
    parser.add_argument("--screenshots", default="")
    parser.add_argument("--axe", required=True, help="axe.min.js of the npm package axe-core")
    ARGS, rest = parser.parse_known_args()
    for tool in (ARGS.chromium, ARGS.chromedriver):
        if not os.access(tool, os.X_OK):
            print(tool + " fehlt (scripts/deps.sh installiert es)", file=sys.stderr)
            sys.exit(77)
    # With a browser at hand, the accessibility check runs: never skipped for want of axe.
    if not os.access(ARGS.axe, os.R_OK):
        print(ARGS.axe + " fehlt (scripts/npm-deps.sh installiert es)", file=sys.stderr)
        sys.exit(1)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
