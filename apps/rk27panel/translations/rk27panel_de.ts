<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>QMessageBox</name>
    <message>
        <source>Write %1</source>
        <translation>Schreiben: %1</translation>
    </message>
    <message>
        <source>Write %1?</source>
        <translation>%1 schreiben?</translation>
    </message>
    <message>
        <source>Now: %1
New: %2
Range: %3</source>
        <translation>Jetzt: %1
Neu: %2
Bereich: %3</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Schreiben</translation>
    </message>
</context>
<context>
    <name>rk27panel</name>
    <message>
        <source>tag &apos;%1&apos;: address: %2</source>
        <translation>Tag &apos;%1&apos;: Adresse: %2</translation>
    </message>
    <message>
        <source>tag &apos;%1&apos;: scale: must not be 0</source>
        <translation>Tag &apos;%1&apos;: Faktor: darf nicht 0 sein</translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <translation>%1 oder %2</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 bis %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a number</source>
        <translation>&apos;%1&apos; ist keine Zahl</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>unbekannte Option &apos;%1&apos;</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>unerwartetes Argument &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--after takes seconds from 0 to %1, not &apos;%2&apos;</source>
        <translation>--after nimmt Sekunden von 0 bis %1, nicht &apos;%2&apos;</translation>
    </message>
    <message>
        <source>--screenshot needs --device</source>
        <translation>--screenshot braucht --device</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>ON</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>OFF</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1 h</source>
        <translation>%1 h</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>simulated PLC</source>
        <translation>simulierte SPS</translation>
    </message>
    <message>
        <source>late bytes discarded</source>
        <translation>verspätete Bytes verworfen</translation>
    </message>
    <message>
        <source>stale</source>
        <translation>veraltet</translation>
    </message>
    <message>
        <source>uncertain</source>
        <translation>unsicher</translation>
    </message>
    <message>
        <source>--tab: no tab named &apos;%1&apos;</source>
        <translation>--tab: kein Reiter namens &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--plot: no tag named &apos;%1&apos;</source>
        <translation>--plot: kein Tag namens &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--plot needs --device</source>
        <translation>--plot braucht --device</translation>
    </message>
    <message>
        <source>Own</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decimal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Binary</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Float</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 decimals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 requests, %2 answered, %3 retries, %4 given up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; response %1 mean, %2 max</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
</context>
<context>
    <name>rk27panel::AlarmCount</name>
    <message>
        <source>alarms: %1 active, %2 unacknowledged</source>
        <translation>Alarme: %1 aktiv, %2 unquittiert</translation>
    </message>
</context>
<context>
    <name>rk27panel::AlarmList</name>
    <message>
        <source>above %1</source>
        <translation>über %1</translation>
    </message>
    <message>
        <source>below %1</source>
        <translation>unter %1</translation>
    </message>
    <message>
        <source>station %1</source>
        <translation>Station %1</translation>
    </message>
    <message>
        <source>communication lost</source>
        <translation>Kommunikation verloren</translation>
    </message>
    <message>
        <source>active</source>
        <translation>aktiv</translation>
    </message>
    <message>
        <source>cleared</source>
        <translation>gegangen</translation>
    </message>
    <message>
        <source>Raised</source>
        <translation>Gekommen</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Condition</source>
        <translation>Bedingung</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Zustand</translation>
    </message>
    <message>
        <source>Acknowledged</source>
        <translation>Quittiert</translation>
    </message>
    <message>
        <source>%1 (acknowledged)</source>
        <translation>%1 (quittiert)</translation>
    </message>
    <message>
        <source>alarm: %1</source>
        <translation>Alarm: %1</translation>
    </message>
</context>
<context>
    <name>rk27panel::AlarmView</name>
    <message>
        <source>Acknowledge</source>
        <translation>Quittieren</translation>
    </message>
    <message>
        <source>Acknowledge all</source>
        <translation>Alle quittieren</translation>
    </message>
    <message>
        <source>Remove acknowledged</source>
        <translation>Quittierte entfernen</translation>
    </message>
</context>
<context>
    <name>rk27panel::ConnectionDialog</name>
    <message>
        <source>Serial line</source>
        <translation>Serielle Leitung</translation>
    </message>
    <message>
        <source>RTU over TCP (tcp://)</source>
        <translation>RTU über TCP (tcp://)</translation>
    </message>
    <message>
        <source>Modbus TCP (mbap://)</source>
        <translation>Modbus TCP (mbap://)</translation>
    </message>
    <message>
        <source>Simulated PLC</source>
        <translation>Simulierte SPS</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>auto</source>
        <translation>auto</translation>
    </message>
    <message>
        <source>auto: the size whose read plan takes the least time on the line</source>
        <translation>auto: die Größe, deren Leseplan auf der Leitung am wenigsten Zeit braucht</translation>
    </message>
    <message>
        <source> ms</source>
        <translation> ms</translation>
    </message>
    <message>
        <source> Hz</source>
        <translation> Hz</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Durchsuchen...</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Leitung</translation>
    </message>
    <message>
        <source>Default station</source>
        <translation>Standardstation</translation>
    </message>
    <message>
        <source>Block size</source>
        <translation>Blockgröße</translation>
    </message>
    <message>
        <source>Retries</source>
        <translation>Wiederholungen</translation>
    </message>
    <message>
        <source>Period</source>
        <translation>Zyklus</translation>
    </message>
    <message>
        <source>Response timeout</source>
        <translation>Antwort-Timeout</translation>
    </message>
    <message>
        <source>Screen refresh</source>
        <translation>Bildschirmaktualisierung</translation>
    </message>
    <message>
        <source>Tag file</source>
        <translation>Tag-Datei</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Baud rate</source>
        <translation>Baudrate</translation>
    </message>
    <message>
        <source>Parity</source>
        <translation>Parität</translation>
    </message>
    <message>
        <source>Stop bits</source>
        <translation>Stoppbits</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>Tag files (*.json);;All files (*)</source>
        <translation>Tag-Dateien (*.json);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>even</source>
        <translation>gerade</translation>
    </message>
    <message>
        <source>odd</source>
        <translation>ungerade</translation>
    </message>
</context>
<context>
    <name>rk27panel::LineBanner</name>
    <message>
        <source>Line down since %1: %2. The values below are the last ones read.</source>
        <translation>Leitung gestört seit %1: %2. Die Werte unten sind die zuletzt gelesenen.</translation>
    </message>
</context>
<context>
    <name>rk27panel::MainWindow</name>
    <message>
        <source>rk27panel</source>
        <translation>rk27panel</translation>
    </message>
    <message>
        <source>Traffic</source>
        <translation>Verkehr</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Statistics</source>
        <translation>Statistik</translation>
    </message>
    <message>
        <source>Trend</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>Alarms</source>
        <translation>Alarme</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Open tag file...</source>
        <translation>Tag-Datei ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>&amp;Save tag file...</source>
        <translation>Tag-Datei &amp;speichern...</translation>
    </message>
    <message>
        <source>Export &amp;traffic...</source>
        <translation>&amp;Verkehr exportieren...</translation>
    </message>
    <message>
        <source>Export t&amp;rend...</source>
        <translation>T&amp;rend exportieren...</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Line</source>
        <translation>&amp;Leitung</translation>
    </message>
    <message>
        <source>&amp;Connect...</source>
        <translation>&amp;Verbinden...</translation>
    </message>
    <message>
        <source>&amp;Disconnect</source>
        <translation>&amp;Trennen</translation>
    </message>
    <message>
        <source>Read once</source>
        <translation>Einmal lesen</translation>
    </message>
    <message>
        <source>&amp;Tags</source>
        <translation>&amp;Tags</translation>
    </message>
    <message>
        <source>Add tag...</source>
        <translation>Tag hinzufügen...</translation>
    </message>
    <message>
        <source>Remove tag</source>
        <translation>Tag entfernen</translation>
    </message>
    <message>
        <source>Plot</source>
        <translation>Aufzeichnen</translation>
    </message>
    <message>
        <source>Panel</source>
        <translation>Panel</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About rk27panel</source>
        <translation>&amp;Über rk27panel</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Tag file</source>
        <translation>Tag-Datei</translation>
    </message>
    <message>
        <source>Tag files (*.json);;All files (*)</source>
        <translation>Tag-Dateien (*.json);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Save tag file</source>
        <translation>Tag-Datei speichern</translation>
    </message>
    <message>
        <source>tags saved to %1</source>
        <translation>Tags gespeichert in %1</translation>
    </message>
    <message>
        <source>About rk27panel</source>
        <translation>Über rk27panel</translation>
    </message>
    <message>
        <source>%1
Operator panel for the RK27 series PLCs.</source>
        <translation>%1
Bedienpanel für die SPS der Serie RK27.</translation>
    </message>
    <message>
        <source>Add tag</source>
        <translation>Tag hinzufügen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Quit anyway</source>
        <translation>Trotzdem beenden</translation>
    </message>
    <message>
        <source>All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Display as</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(select a tag)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ending the session now loses the write&apos;s result: it may not be sent, or not be confirmed.</source>
        <translation>Die Sitzung jetzt zu beenden verliert das Ergebnis des Schreibens: Es wird vielleicht nicht gesendet oder nicht bestätigt.</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>Disconnect anyway</source>
        <translation>Trotzdem trennen</translation>
    </message>
    <message>
        <source>A write is pending: %1.</source>
        <translation>Ein Schreiben ist noch offen: %1.</translation>
    </message>
</context>
<context>
    <name>rk27panel::PanelSession</name>
    <message>
        <source>tag %1 added</source>
        <translation>Tag %1 hinzugefügt</translation>
    </message>
    <message>
        <source>no such tag</source>
        <translation>kein solches Tag</translation>
    </message>
    <message>
        <source>tag %1 removed</source>
        <translation>Tag %1 entfernt</translation>
    </message>
    <message>
        <source>the write of %1 is pending; change the tags once it has its result</source>
        <translation>das Schreiben von %1 läuft noch; die Tags erst ändern, wenn es sein Ergebnis hat</translation>
    </message>
    <message>
        <source>line: %1 (%2)</source>
        <translation>Leitung: %1 (%2)</translation>
    </message>
    <message>
        <source>settings: %1</source>
        <translation>Einstellungen: %1</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>nicht verbunden</translation>
    </message>
    <message>
        <source>the write of %1 is pending; connect once it has its result</source>
        <translation>das Schreiben von %1 läuft noch; erst verbinden, wenn es sein Ergebnis hat</translation>
    </message>
</context>
<context>
    <name>rk27panel::Parser</name>
    <message>
        <source>Tag file (JSON) to open.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FILE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line: sim, a serial device, tcp://HOST:PORT or mbap://HOST:PORT.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DEVICE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save the main window to FILE.png and exit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FILE.png</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Seconds before the screenshot (default %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SECONDS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the version of rk27panel.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Operator panel for the RK27 series PLCs. Without --device it opens the last connection&apos;s dialog; the line options set the connection it opens.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the tab NAME below the tags: traffic, statistics, trend or alarms.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NAME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plot the tags named in the trend from the start (comma-separated).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TAGS</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>rk27panel::StatisticsModel</name>
    <message>
        <source>Exchanges</source>
        <translation>Telegramme</translation>
    </message>
    <message>
        <source>Accepted</source>
        <translation>Angenommen</translation>
    </message>
    <message>
        <source>Retries</source>
        <translation>Wiederholungen</translation>
    </message>
    <message>
        <source>Given up</source>
        <translation>Aufgegeben</translation>
    </message>
    <message>
        <source>  %1 (%2)</source>
        <translation>  %1 (%2)</translation>
    </message>
    <message>
        <source>Reconnects</source>
        <translation>Neuverbindungen</translation>
    </message>
    <message>
        <source>Outages</source>
        <translation>Ausfälle</translation>
    </message>
    <message>
        <source>%1 (%2 s down)</source>
        <translation>%1 (%2 s gestört)</translation>
    </message>
    <message>
        <source>Passes</source>
        <translation>Durchläufe</translation>
    </message>
    <message>
        <source>Pass time, last</source>
        <translation>Durchlaufzeit, letzte</translation>
    </message>
    <message>
        <source>Pass time, mean</source>
        <translation>Durchlaufzeit, Mittel</translation>
    </message>
    <message>
        <source>Pass time, worst</source>
        <translation>Durchlaufzeit, längste</translation>
    </message>
    <message>
        <source>Loss</source>
        <translation>Verlust</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Leitung</translation>
    </message>
    <message>
        <source>Counter</source>
        <translation>Zähler</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>Exceptions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read plan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read requests</source>
        <translation>Leseanfragen</translation>
    </message>
    <message>
        <source>Plan assumes</source>
        <translation>Plan nimmt an</translation>
    </message>
    <message>
        <source>Plans made again</source>
        <translation>Plan neu erstellt</translation>
    </message>
    <message>
        <source>Station %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>rk27panel::TagDialog</name>
    <message>
        <source>Add tag</source>
        <translation>Tag hinzufügen</translation>
    </message>
    <message>
        <source>D200@f32, 2/D100:4@s16, M0:8, CV200</source>
        <translation>D200@f32, 2/D100:4@s16, M0:8, CV200</translation>
    </message>
    <message>
        <source>the address when empty</source>
        <translation>die Adresse, wenn leer</translation>
    </message>
    <message>
        <source>may be written</source>
        <translation>darf geschrieben werden</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>Faktor</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>Versatz</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Einheit</translation>
    </message>
    <message>
        <source>none</source>
        <translation type="unfinished">keine</translation>
    </message>
    <message>
        <source>Only a single value outside the X inputs can be written; add a tag for each value to write.</source>
        <translation>Nur ein einzelner Wert außerhalb der X-Eingänge kann geschrieben werden; für jeden zu schreibenden Wert ein eigenes Tag anlegen.</translation>
    </message>
    <message>
        <source>Group</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>rk27panel::TagTableModel</name>
    <message>
        <source>not writable</source>
        <translation>nicht schreibbar</translation>
    </message>
    <message>
        <source>no value</source>
        <translation>kein Wert</translation>
    </message>
    <message>
        <source>write pending</source>
        <translation>Schreiben läuft</translation>
    </message>
    <message>
        <source>no value yet</source>
        <translation>noch kein Wert</translation>
    </message>
    <message>
        <source>good</source>
        <translation>gut</translation>
    </message>
    <message>
        <source>given up: %1</source>
        <translation>aufgegeben: %1</translation>
    </message>
    <message>
        <source>refused: %1</source>
        <translation>abgelehnt: %1</translation>
    </message>
    <message>
        <source>pending</source>
        <translation>läuft</translation>
    </message>
    <message>
        <source>pending: %1</source>
        <translation>läuft: %1</translation>
    </message>
    <message>
        <source>done</source>
        <translation>erledigt</translation>
    </message>
    <message>
        <source>sent (broadcast)</source>
        <translation>gesendet (Broadcast)</translation>
    </message>
    <message>
        <source>unconfirmed: %1</source>
        <translation>unbestätigt: %1</translation>
    </message>
    <message>
        <source>superseded: %1</source>
        <translation>ersetzt: %1</translation>
    </message>
    <message>
        <source>last read failed: %1</source>
        <translation>letztes Lesen fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <source>Last good read</source>
        <translation>Zuletzt gut gelesen</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Schreiben</translation>
    </message>
</context>
<context>
    <name>rk27panel::TrafficLog</name>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Request</source>
        <translation>Anfrage</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
</context>
<context>
    <name>rk27panel::TrafficView</name>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Save...</source>
        <translation>Speichern...</translation>
    </message>
    <message>
        <source>Save traffic</source>
        <translation>Verkehr speichern</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation>Textdateien (*.txt);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>traffic saved to %1</source>
        <translation>Verkehr gespeichert in %1</translation>
    </message>
    <message>
        <source>all stations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>station </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>all requests</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cyclic reads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>one-shot reads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>writes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>all results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>failures</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>accepted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>rk27panel::TrendView</name>
    <message>
        <source>Plot selected tags</source>
        <translation>Gewählte Tags aufzeichnen</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Export CSV...</source>
        <translation>CSV exportieren...</translation>
    </message>
    <message>
        <source>Export trend</source>
        <translation>Trend exportieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation>CSV-Dateien (*.csv);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>samples saved to %1</source>
        <translation>Messwerte gespeichert in %1</translation>
    </message>
</context>
</TS>
