-- Beispielkatalog der QuandorDLL-Hilfe. quandor-makedb macht daraus Data.mdb.
-- Jede Kategorie ist eine Tabelle "_Name"; Spalte 0 ist ein fortlaufender Schlüssel.
-- Zeilenumbrüche stehen hier als LF und werden am Ende in CR LF umgewandelt.
BEGIN;

CREATE TABLE "_Log_" (Deklaration1 TEXT, Deklaration2 TEXT, Debuggen TEXT, Logging TEXT);
INSERT INTO "_Log_" VALUES (
'''Deklaration der QuandorDLL in einem Modul (z.B. basQuandor):
Public Q As New QuandorDLL.clsQuandor

Private Sub Form_Load()
    Q.Init App.Path
End Sub',
'''Alternativ als späte Bindung ohne Verweis:
Public Q As Object

Private Sub Form_Load()
    Set Q = CreateObject("QuandorDLL.clsQuandor")
    Q.Init App.Path
End Sub',
'Zum Debuggen schreibt die DLL auf Wunsch jeden Aufruf mit Argumenten und Rückgabewert in eine Protokolldatei. Eingeschaltet wird das mit SetDebugInfo (Doppelklick hier öffnet den Eintrag).
Die Protokolldatei liegt im Programmordner und heißt QuandorDebug.log.',
'Das Logging der DLL kennt drei Stufen: 0 = aus, 1 = nur Fehler, 2 = alle Aufrufe.
Die Stufe wird mit SetDebugInfo gesetzt; jede Zeile der Protokolldatei beginnt mit Datum und Uhrzeit, danach folgen der Name der Funktion und ihre Argumente.
Ältere Protokolle werden beim Start umbenannt (QuandorDebug.1.log usw.), höchstens fünf bleiben erhalten.');

CREATE TABLE "_Strings" (ID INTEGER PRIMARY KEY AUTOINCREMENT, "Function" TEXT, Beschreibung TEXT,
    Deklaration TEXT, Argumente TEXT, Rueckgabe TEXT, Hinweise TEXT, Beispiel TEXT, Stand TEXT);
INSERT INTO "_Strings" ("Function", Beschreibung, Deklaration, Argumente, Rueckgabe, Hinweise, Beispiel, Stand) VALUES
('Left', 'Liefert die ersten Zeichen eines Textes.',
 'Public Function Left(ByVal Text As String, ByVal Anzahl As Long) As String',
 'Text: der Ausgangstext
Anzahl: wie viele Zeichen von links geliefert werden',
 'Die ersten Anzahl Zeichen von Text; ist Text kürzer, der ganze Text.',
 'Eine negative Anzahl löst den Fehler 5 aus.',
 'Dim s As String
s = Q.Left("Grüße aus Köln", 5)
'' s = "Grüße"', '12.03.2008/A'),
('Right', 'Liefert die letzten Zeichen eines Textes.',
 'Public Function Right(ByVal Text As String, ByVal Anzahl As Long) As String',
 'Text: der Ausgangstext
Anzahl: wie viele Zeichen von rechts geliefert werden',
 'Die letzten Anzahl Zeichen von Text.',
 'Keiner',
 'Debug.Print Q.Right("Datei.txt", 3)   '' txt', '12.03.2008/A'),
('Mid', 'Schneidet einen Teil aus einem Text heraus.',
 'Public Function Mid(ByVal Text As String, ByVal Start As Long, Optional ByVal Laenge As Long = -1) As String',
 'Text: der Ausgangstext
Start: Position des ersten Zeichens, ab 1 gezählt
Laenge: Anzahl der Zeichen; -1 bis zum Ende',
 'Der Teiltext; ein leerer Text, wenn Start hinter dem Ende liegt.',
 'Anders als das eingebaute Mid$ akzeptiert die Funktion Start = 0 und behandelt es wie 1.',
 'Dim teil As String
teil = Q.Mid("Überweisung", 5, 4)
'' teil = "weis"', '05.11.2009/E'),
('Trim', 'Entfernt Leerzeichen, Tabulatoren und Zeilenumbrüche am Anfang und am Ende eines Textes.',
 'Public Function Trim(ByVal Text As String) As String',
 'Text: der zu bereinigende Text',
 'Der Text ohne führende und folgende Leerraumzeichen.',
 'Im Gegensatz zu VB-Trim$ werden auch vbTab, vbCr und vbLf entfernt.',
 'Dim eingabe As String
eingabe = Q.Trim(vbTab & "  Hallo Welt  " & vbCrLf)
MsgBox "[" & eingabe & "]"   '' [Hallo Welt]', ''),
('ReplaceAll', 'Ersetzt jedes Vorkommen eines Suchtextes.',
 'Public Function ReplaceAll(ByVal Text As String, ByVal Suchen As String, ByVal Ersetzen As String, Optional ByVal GrossKlein As Boolean = True) As String',
 'Text: der Ausgangstext
Suchen: der zu ersetzende Text
Ersetzen: der neue Text
GrossKlein: False vergleicht ohne Rücksicht auf Groß- und Kleinschreibung',
 'Der Text mit allen Ersetzungen.',
 'Ein leerer Suchtext gibt Text unverändert zurück.',
 'Dim pfad As String
pfad = Q.ReplaceAll("C:/Daten/Kunden", "/", "\")
'' pfad = "C:\Daten\Kunden"', '20.01.2010/E'),
('SplitText', 'Zerlegt einen Text an einem Trennzeichen in ein Array.',
 'Public Function SplitText(ByVal Text As String, ByVal Trenner As String, ByRef Teile() As String) As Long',
 'Text: der zu zerlegende Text
Trenner: das Trennzeichen oder der Trenntext
Teile: nimmt die Teile auf, Index ab 0',
 'Die Anzahl der Teile.',
 'Aufeinanderfolgende Trenner liefern leere Teile.',
 'Dim teile() As String, n As Long, i As Long
n = Q.SplitText("rot;grün;blau", ";", teile)
For i = 0 To n - 1
    Debug.Print teile(i)
Next i', '02.02.2010/A'),
('PadLeft', 'Füllt einen Text links bis zu einer Länge auf.',
 'Public Function PadLeft(ByVal Text As String, ByVal Laenge As Long, Optional ByVal Zeichen As String = " ") As String',
 'Text: der Ausgangstext
Laenge: die gewünschte Gesamtlänge
Zeichen: das Füllzeichen, Vorgabe Leerzeichen',
 'Der aufgefüllte Text; ist Text länger als Laenge, bleibt er unverändert.',
 'Nur das erste Zeichen von Zeichen wird verwendet.',
 'Debug.Print Q.PadLeft("42", 5, "0")   '' 00042', '');

CREATE TABLE "_Dateien" (ID INTEGER PRIMARY KEY AUTOINCREMENT, "Function" TEXT, Beschreibung TEXT,
    Deklaration TEXT, Argumente TEXT, Rueckgabe TEXT, Hinweise TEXT, Beispiel TEXT, Stand TEXT);
INSERT INTO "_Dateien" ("Function", Beschreibung, Deklaration, Argumente, Rueckgabe, Hinweise, Beispiel, Stand) VALUES
('FileExists', 'Prüft, ob eine Datei vorhanden ist.',
 'Public Function FileExists(ByVal Pfad As String) As Boolean',
 'Pfad: vollständiger Pfad der Datei',
 'True, wenn die Datei existiert; False sonst, auch bei einem Ordner.',
 'Netzwerkpfade (\\Server\Freigabe) werden unterstützt.',
 'If Not Q.FileExists(App.Path & "\Daten.ini") Then
    MsgBox "Die Einstellungen fehlen."
End If', '14.04.2008/A'),
('ReadTextFile', 'Liest eine Textdatei vollständig ein.',
 'Public Function ReadTextFile(ByVal Pfad As String, ByRef Inhalt As String) As Long',
 'Pfad: die zu lesende Datei
Inhalt: nimmt den Text der Datei auf',
 '0 bei Erfolg, sonst die Fehlernummer.',
 'Die Datei wird im ANSI-Zeichensatz gelesen.',
 'Dim txt As String
If Q.ReadTextFile("C:\Temp\liste.txt", txt) = 0 Then
    Text1.Text = txt
End If', '14.04.2008/E'),
('WriteTextFile', 'Schreibt einen Text in eine Datei und ersetzt ihren Inhalt.',
 'Public Function WriteTextFile(ByVal Pfad As String, ByVal Inhalt As String) As Long',
 'Pfad: die zu schreibende Datei
Inhalt: der Text',
 '0 bei Erfolg, sonst die Fehlernummer.',
 'Eine vorhandene Datei wird überschrieben; fehlende Ordner werden nicht angelegt.',
 'Dim rc As Long
rc = Q.WriteTextFile(App.Path & "\Bericht.txt", "Stand: " & Date)
If rc <> 0 Then MsgBox "Fehler " & rc', ''),
('DeleteFile', 'Löscht eine Datei.',
 'Public Function DeleteFile(ByVal Pfad As String, Optional ByVal Papierkorb As Boolean = False) As Boolean',
 'Pfad: die zu löschende Datei
Papierkorb: True verschiebt die Datei in den Papierkorb',
 'True, wenn die Datei danach nicht mehr vorhanden ist.',
 'Schreibgeschützte Dateien werden nicht gelöscht.',
 'Call Q.DeleteFile("C:\Temp\alt.tmp")', '03.06.2008/A'),
('GetFileSize', 'Ermittelt die Größe einer Datei in Bytes.',
 'Public Function GetFileSize(ByVal Pfad As String) As Currency',
 'Pfad: die Datei',
 'Die Größe in Bytes, -1 wenn die Datei fehlt.',
 'Der Typ Currency erlaubt Dateien über 2 GB.',
 'Debug.Print Q.GetFileSize("C:\Windows\win.ini")', '03.06.2008/E'),
('CopyFileTo', 'Kopiert eine Datei.',
 'Public Function CopyFileTo(ByVal Quelle As String, ByVal Ziel As String, Optional ByVal Ueberschreiben As Boolean = False) As Boolean',
 'Quelle: die zu kopierende Datei
Ziel: der neue Pfad
Ueberschreiben: True ersetzt eine vorhandene Zieldatei',
 'True bei Erfolg.',
 'Zeitstempel und Attribute werden mitkopiert.',
 'If Q.CopyFileTo("Data.mdb", "Data.bak", True) Then
    lblStatus.Caption = "Sicherung erstellt"
End If', ''),
('GetTempFolder', 'Liefert den Ordner für temporäre Dateien.',
 'Public Function GetTempFolder() As String',
 'Keine',
 'Der Pfad mit abschließendem Backslash.',
 'Keiner',
 'Dim tmp As String
tmp = Q.GetTempFolder() & "export.csv"', '21.09.2009/A');

CREATE TABLE "_Datum" (ID INTEGER PRIMARY KEY AUTOINCREMENT, "Function" TEXT, Beschreibung TEXT,
    Deklaration TEXT, Argumente TEXT, Rueckgabe TEXT, Hinweise TEXT, Beispiel TEXT, Stand TEXT);
INSERT INTO "_Datum" ("Function", Beschreibung, Deklaration, Argumente, Rueckgabe, Hinweise, Beispiel, Stand) VALUES
('AddDays', 'Addiert Tage zu einem Datum.',
 'Public Function AddDays(ByVal Datum As Date, ByVal Tage As Long) As Date',
 'Datum: das Ausgangsdatum
Tage: Anzahl der Tage, auch negativ',
 'Das neue Datum.',
 'Die Uhrzeit bleibt erhalten.',
 'Dim faellig As Date
faellig = Q.AddDays(Date, 14)', '30.06.2007/A'),
('DaysBetween', 'Zählt die Tage zwischen zwei Daten.',
 'Public Function DaysBetween(ByVal Von As Date, ByVal Bis As Date) As Long',
 'Von: das frühere Datum
Bis: das spätere Datum',
 'Die Anzahl der Tage; negativ, wenn Bis vor Von liegt.',
 'Uhrzeiten werden nicht berücksichtigt.',
 'Debug.Print Q.DaysBetween(#1/1/2008#, #3/1/2008#)   '' 60', '30.06.2007/A'),
('FormatDate', 'Formatiert ein Datum nach einem Muster.',
 'Public Function FormatDate(ByVal Datum As Date, Optional ByVal Muster As String = "dd.mm.yyyy") As String',
 'Datum: das zu formatierende Datum
Muster: Platzhalter dd, mm, yyyy, hh, nn, ss',
 'Der formatierte Text.',
 'Monatsnamen (mmmm) werden in der Sprache des Systems ausgegeben.',
 'lblHeute.Caption = Q.FormatDate(Now, "dddd, dd. mmmm yyyy")', '11.11.2008/E'),
('IsLeapYear', 'Prüft, ob ein Jahr ein Schaltjahr ist.',
 'Public Function IsLeapYear(ByVal Jahr As Integer) As Boolean',
 'Jahr: vierstellige Jahreszahl',
 'True für ein Schaltjahr.',
 'Gilt für den gregorianischen Kalender (ab 1583).',
 'If Q.IsLeapYear(2008) Then Debug.Print "Der Februar hat 29 Tage."', ''),
('WeekNumber', 'Liefert die Kalenderwoche nach DIN 1355 / ISO 8601.',
 'Public Function WeekNumber(ByVal Datum As Date) As Integer',
 'Datum: das Datum',
 'Die Kalenderwoche, 1 bis 53.',
 'Das eingebaute DatePart("ww") liefert für manche Jahre falsche Werte; diese Funktion nicht.',
 'Debug.Print "KW " & Q.WeekNumber(Date)', '08.01.2009/A'),
('EasterSunday', 'Berechnet das Datum des Ostersonntags.',
 'Public Function EasterSunday(ByVal Jahr As Integer) As Date',
 'Jahr: die Jahreszahl',
 'Das Datum des Ostersonntags.',
 'Bewegliche Feiertage lassen sich davon ableiten, z.B. Pfingstmontag = Ostersonntag + 50.',
 'Dim ostern As Date
ostern = Q.EasterSunday(Year(Date))
Debug.Print "Karfreitag: " & Q.AddDays(ostern, -2)', '08.01.2009/E'),
('NowUtc', 'Liefert die aktuelle Zeit in koordinierter Weltzeit.',
 'Public Function NowUtc() As Date',
 'Keine',
 'Datum und Uhrzeit in UTC.',
 'Berücksichtigt die Sommerzeit des Systems.',
 'Debug.Print Q.FormatDate(Q.NowUtc(), "hh:nn:ss")', '');

CREATE TABLE "_Debug" (ID INTEGER PRIMARY KEY AUTOINCREMENT, "Function" TEXT, Beschreibung TEXT,
    Deklaration TEXT, Argumente TEXT, Rueckgabe TEXT, Hinweise TEXT, Beispiel TEXT, Stand TEXT);
INSERT INTO "_Debug" ("Function", Beschreibung, Deklaration, Argumente, Rueckgabe, Hinweise, Beispiel, Stand) VALUES
('SetDebugInfo', 'Schaltet das Protokoll der DLL ein oder aus und legt seine Stufe fest.',
 'Public Sub SetDebugInfo(ByVal Stufe As Integer, Optional ByVal Datei As String = "")',
 'Stufe: 0 = aus, 1 = nur Fehler, 2 = alle Aufrufe
Datei: Pfad der Protokolldatei; leer für QuandorDebug.log im Programmordner',
 'Keiner (Sub).',
 'Die Einstellung gilt bis zum nächsten Aufruf oder bis zum Programmende.',
 'Private Sub Form_Load()
    Q.SetDebugInfo 2
    '' ... Aufrufe, die untersucht werden sollen ...
    Q.SetDebugInfo 0
End Sub', '17.02.2009/E'),
('DebugPrint', 'Schreibt eine Zeile in das Protokoll der DLL.',
 'Public Sub DebugPrint(ByVal Text As String)',
 'Text: die zu protokollierende Zeile',
 'Keiner (Sub).',
 'Wirkt nur, wenn das Protokoll mit SetDebugInfo eingeschaltet ist.',
 'Q.DebugPrint "Start der Übernahme: " & Now', '17.02.2009/A'),
('AssertTrue', 'Prüft eine Bedingung und meldet einen Fehler, wenn sie nicht erfüllt ist.',
 'Public Sub AssertTrue(ByVal Bedingung As Boolean, Optional ByVal Meldung As String = "")',
 'Bedingung: der zu prüfende Ausdruck
Meldung: Text der Fehlermeldung',
 'Keiner (Sub).',
 'Im kompilierten Programm wird nur protokolliert, in der Entwicklungsumgebung wird angehalten.',
 'Q.AssertTrue Len(kunde) > 0, "Kundenname fehlt"', ''),
('StartTimer', 'Startet eine Zeitmessung.',
 'Public Function StartTimer() As Long',
 'Keine',
 'Eine Kennung der Messung für StopTimer.',
 'Bis zu 64 Messungen können gleichzeitig laufen.',
 'Dim t As Long
t = Q.StartTimer()
Call LangeArbeit
Debug.Print Q.StopTimer(t) & " ms"', '25.05.2009/A'),
('StopTimer', 'Beendet eine Zeitmessung.',
 'Public Function StopTimer(ByVal Kennung As Long) As Double',
 'Kennung: der Rückgabewert von StartTimer',
 'Die vergangene Zeit in Millisekunden.',
 'Eine unbekannte Kennung liefert -1.',
 'Debug.Print "Dauer: " & Format$(Q.StopTimer(t), "0.0") & " ms"', '25.05.2009/A'),
('DumpVariable', 'Gibt Typ und Inhalt einer Variablen als Text aus.',
 'Public Function DumpVariable(ByRef Wert As Variant) As String',
 'Wert: eine beliebige Variable, auch ein Array',
 'Ein mehrzeiliger Text mit Typ und Inhalt.',
 'Arrays werden bis zur Tiefe 3 ausgegeben.',
 'Dim a(2) As Integer
a(0) = 1: a(1) = 2: a(2) = 3
Debug.Print Q.DumpVariable(a)', '12.10.2009/E'),
('GetLastErrorText', 'Liefert den Text des letzten Systemfehlers.',
 'Public Function GetLastErrorText() As String',
 'Keine',
 'Die Fehlermeldung des Systems in der Sprache des Systems.',
 'Nach einem erfolgreichen Aufruf ist der Text leer.',
 'If Not Q.CopyFileTo(a, b) Then MsgBox Q.GetLastErrorText()', '');

CREATE TABLE "_Mathe" (ID INTEGER PRIMARY KEY AUTOINCREMENT, "Function" TEXT, Beschreibung TEXT,
    Deklaration TEXT, Argumente TEXT, Rueckgabe TEXT, Hinweise TEXT, Beispiel TEXT, Stand TEXT);
INSERT INTO "_Mathe" ("Function", Beschreibung, Deklaration, Argumente, Rueckgabe, Hinweise, Beispiel, Stand) VALUES
('RoundHalfEven', 'Rundet kaufmännisch unverzerrt (Hälften zur geraden Zahl).',
 'Public Function RoundHalfEven(ByVal Wert As Double, Optional ByVal Stellen As Integer = 0) As Double',
 'Wert: die zu rundende Zahl
Stellen: Nachkommastellen',
 'Der gerundete Wert.',
 'Entspricht dem Verhalten von CInt und Round in VB.',
 'Debug.Print Q.RoundHalfEven(2.5)   '' 2
Debug.Print Q.RoundHalfEven(3.5)   '' 4', '09.07.2008/A'),
('Clamp', 'Begrenzt einen Wert auf einen Bereich.',
 'Public Function Clamp(ByVal Wert As Double, ByVal Minimum As Double, ByVal Maximum As Double) As Double',
 'Wert: der zu begrenzende Wert
Minimum: die untere Grenze
Maximum: die obere Grenze',
 'Minimum, wenn Wert kleiner ist; Maximum, wenn Wert größer ist; sonst Wert.',
 'Ist Minimum größer als Maximum, werden die Grenzen vertauscht.',
 'Slider1.Value = Q.Clamp(eingabe, 0, 100)', ''),
('GreatestCommonDivisor', 'Berechnet den größten gemeinsamen Teiler zweier Zahlen.',
 'Public Function GreatestCommonDivisor(ByVal A As Long, ByVal B As Long) As Long',
 'A, B: ganze Zahlen',
 'Der größte gemeinsame Teiler, immer positiv; 0, wenn beide 0 sind.',
 'Euklidischer Algorithmus.',
 'Debug.Print Q.GreatestCommonDivisor(84, 36)   '' 12', '09.07.2008/E'),
('IsPrime', 'Prüft, ob eine Zahl eine Primzahl ist.',
 'Public Function IsPrime(ByVal Zahl As Long) As Boolean',
 'Zahl: die zu prüfende Zahl',
 'True für eine Primzahl.',
 'Zahlen unter 2 sind keine Primzahlen.',
 'Dim i As Long
For i = 1 To 30
    If Q.IsPrime(i) Then Debug.Print i;
Next i', '15.03.2010/A'),
('RandomBetween', 'Liefert eine Zufallszahl aus einem Bereich.',
 'Public Function RandomBetween(ByVal Von As Long, ByVal Bis As Long) As Long',
 'Von: die kleinste mögliche Zahl
Bis: die größte mögliche Zahl',
 'Eine ganze Zahl zwischen Von und Bis, beide eingeschlossen.',
 'Der Zufallsgenerator wird beim ersten Aufruf mit der Uhrzeit initialisiert.',
 'Dim wuerfel As Long
wuerfel = Q.RandomBetween(1, 6)', ''),
('DegToRad', 'Rechnet Grad in Bogenmaß um.',
 'Public Function DegToRad(ByVal Grad As Double) As Double',
 'Grad: der Winkel in Grad',
 'Der Winkel im Bogenmaß.',
 'Keiner',
 'Debug.Print Sin(Q.DegToRad(30))   '' 0,5', '15.03.2010/E'),
('Percent', 'Berechnet den prozentualen Anteil.',
 'Public Function Percent(ByVal Teil As Double, ByVal Ganzes As Double, Optional ByVal Stellen As Integer = 1) As Double',
 'Teil: der Anteil
Ganzes: der Gesamtwert
Stellen: Nachkommastellen des Ergebnisses',
 'Der Anteil in Prozent; 0, wenn Ganzes 0 ist.',
 'Es wird mit RoundHalfEven gerundet.',
 'lblQuote.Caption = Q.Percent(erledigt, gesamt) & " %"', '22.04.2010/A');

CREATE TABLE "_System" (ID INTEGER PRIMARY KEY AUTOINCREMENT, "Function" TEXT, Beschreibung TEXT,
    Deklaration TEXT, Argumente TEXT, Rueckgabe TEXT, Hinweise TEXT, Beispiel TEXT, Stand TEXT);
INSERT INTO "_System" ("Function", Beschreibung, Deklaration, Argumente, Rueckgabe, Hinweise, Beispiel, Stand) VALUES
('GetUserName', 'Liefert den Anmeldenamen des Benutzers.',
 'Public Function GetUserName() As String',
 'Keine',
 'Der Name, mit dem der Benutzer angemeldet ist.',
 'In einer Domäne ohne den Domänennamen.',
 'lblBenutzer.Caption = "Angemeldet: " & Q.GetUserName()', '01.08.2008/A'),
('GetComputerName', 'Liefert den Namen des Rechners.',
 'Public Function GetComputerName() As String',
 'Keine',
 'Der NetBIOS-Name des Rechners.',
 'Keiner',
 'Debug.Print Q.GetComputerName()', ''),
('Sleep', 'Hält das Programm für eine Zeit an.',
 'Public Sub Sleep(ByVal Millisekunden As Long, Optional ByVal DoEventsZulassen As Boolean = True)',
 'Millisekunden: die Wartezeit
DoEventsZulassen: True lässt während der Wartezeit Fensterereignisse zu',
 'Keiner (Sub).',
 'Ohne DoEvents reagiert das Fenster während der Wartezeit nicht.',
 'Q.Sleep 500
lblStatus.Caption = "weiter"', '01.08.2008/E'),
('GetEnvironment', 'Liest eine Umgebungsvariable.',
 'Public Function GetEnvironment(ByVal Name As String, Optional ByVal Vorgabe As String = "") As String',
 'Name: der Name der Variablen, z.B. TEMP
Vorgabe: der Wert, wenn die Variable fehlt',
 'Der Wert der Variablen oder Vorgabe.',
 'Groß- und Kleinschreibung des Namens spielt keine Rolle.',
 'Debug.Print Q.GetEnvironment("USERPROFILE")', '19.12.2009/A'),
('IsAdmin', 'Prüft, ob das Programm mit Administratorrechten läuft.',
 'Public Function IsAdmin() As Boolean',
 'Keine',
 'True mit Administratorrechten.',
 'Unter Windows Vista und später ist das ohne "Als Administrator ausführen" meist False.',
 'If Not Q.IsAdmin() Then
    MsgBox "Bitte als Administrator starten."
    End
End If', ''),
('GetWindowsVersion', 'Liefert die Version des Betriebssystems.',
 'Public Function GetWindowsVersion(Optional ByRef Build As Long) As String',
 'Build: nimmt die Build-Nummer auf',
 'Die Version als Text, z.B. "5.1" für Windows XP.',
 'Keiner',
 'Dim b As Long
Debug.Print Q.GetWindowsVersion(b) & " (Build " & b & ")"', '19.12.2009/E'),
('Beep', 'Gibt einen Ton aus.',
 'Public Sub Beep(Optional ByVal Frequenz As Long = 800, Optional ByVal Dauer As Long = 200)',
 'Frequenz: Tonhöhe in Hertz
Dauer: Länge in Millisekunden',
 'Keiner (Sub).',
 'Auf Rechnern ohne Lautsprecher ist nichts zu hören.',
 'Q.Beep 1000, 100', '04.05.2010/A');

-- Zeilenumbrüche der Texte als CR LF, wie sie ein mehrzeiliges Textfeld liefert.
UPDATE "_Log_" SET Deklaration1 = replace(Deklaration1, char(10), char(13, 10)),
    Deklaration2 = replace(Deklaration2, char(10), char(13, 10)),
    Debuggen = replace(Debuggen, char(10), char(13, 10)),
    Logging = replace(Logging, char(10), char(13, 10));
UPDATE "_Strings" SET Argumente = replace(Argumente, char(10), char(13, 10)), Beispiel = replace(Beispiel, char(10), char(13, 10));
UPDATE "_Dateien" SET Argumente = replace(Argumente, char(10), char(13, 10)), Beispiel = replace(Beispiel, char(10), char(13, 10));
UPDATE "_Datum" SET Argumente = replace(Argumente, char(10), char(13, 10)), Beispiel = replace(Beispiel, char(10), char(13, 10));
UPDATE "_Debug" SET Argumente = replace(Argumente, char(10), char(13, 10)), Beispiel = replace(Beispiel, char(10), char(13, 10));
UPDATE "_Mathe" SET Argumente = replace(Argumente, char(10), char(13, 10)), Beispiel = replace(Beispiel, char(10), char(13, 10));
UPDATE "_System" SET Argumente = replace(Argumente, char(10), char(13, 10)), Beispiel = replace(Beispiel, char(10), char(13, 10));

COMMIT;
