<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>BackupStore</name>
    <message>
        <source>The backup folder %1 cannot be made.</source>
        <translation>Der Sicherungsordner %1 kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>The backup folder %1 cannot be written: %2</source>
        <translation>In den Sicherungsordner %1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>The backup folder %1 has no room for a backup: %2 bytes are free, %3 are needed.</source>
        <translation>Im Sicherungsordner %1 ist kein Platz für eine Sicherung: %2 Byte sind frei, %3 werden benötigt.</translation>
    </message>
    <message>
        <source>The backup %1 was taken, but it cannot be read: %2</source>
        <translation>Die Sicherung %1 wurde erstellt, kann aber nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>The backup %1 was taken, but its description could not be written, so no older backup was deleted: %2</source>
        <translation>Die Sicherung %1 wurde erstellt, ihre Beschreibung konnte aber nicht geschrieben werden; daher wurde keine ältere Sicherung gelöscht: %2</translation>
    </message>
</context>
<context>
    <name>BenchMode</name>
    <message>
        <source>Nothing has been recorded yet.</source>
        <translation>Es wurde noch nichts aufgezeichnet.</translation>
    </message>
    <message>
        <source>Record saved as %1</source>
        <translation>Protokoll gespeichert als %1</translation>
    </message>
    <message>
        <source>failed (error code %1)</source>
        <extracomment>A result in the bench&apos;s list: %1 is the engine&apos;s error code.</extracomment>
        <translation>fehlgeschlagen (Fehlercode %1)</translation>
    </message>
    <message>
        <source>already up to date</source>
        <extracomment>A result in the bench&apos;s list: the instrument already held this firmware.</extracomment>
        <translation>bereits auf dem neuesten Stand</translation>
    </message>
    <message>
        <source>updated</source>
        <extracomment>A result in the bench&apos;s list.</extracomment>
        <translation>aktualisiert</translation>
    </message>
    <message>
        <source>(no serial number)</source>
        <translation>(keine Seriennummer)</translation>
    </message>
    <message>
        <source>pages rewritten: %1</source>
        <extracomment>In the bench&apos;s list: %1 is how many flash pages the update rewrote.</extracomment>
        <translation>neu geschriebene Seiten: %1</translation>
    </message>
    <message>
        <source>Connect the next instrument.</source>
        <translation>Schließen Sie das nächste Instrument an.</translation>
    </message>
    <message>
        <source>Updating the instrument...</source>
        <translation>Das Instrument wird aktualisiert...</translation>
    </message>
    <message>
        <source>Unplug the instrument to go on with the next one.</source>
        <translation>Ziehen Sie das Instrument ab, um mit dem nächsten fortzufahren.</translation>
    </message>
    <message>
        <source>The bench is stopped: see what failed, then press Continue.</source>
        <translation>Die Serienaktualisierung ist angehalten: Prüfen Sie, was fehlgeschlagen ist, und drücken Sie dann „Weiter“.</translation>
    </message>
    <message>
        <source>%1 updated · %2 already up to date · %3 failed</source>
        <extracomment>The bench&apos;s results so far: %1 instruments updated, %2 that already held the firmware, %3 failed.</extracomment>
        <translation>%1 aktualisiert · %2 bereits auf dem neuesten Stand · %3 fehlgeschlagen</translation>
    </message>
    <message>
        <source>The service record %1 could not be written: %2</source>
        <translation>Das Serviceprotokoll %1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>The service record %1 could not be written: its folder cannot be made.</source>
        <translation>Das Serviceprotokoll %1 konnte nicht geschrieben werden: Sein Ordner kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>The service record %1 could not be read: %2</source>
        <translation>Das Serviceprotokoll %1 konnte nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>The record could not be saved as %1: %2</source>
        <translation>Das Protokoll konnte nicht als %1 gespeichert werden: %2</translation>
    </message>
</context>
<context>
    <name>BenchPanel</name>
    <message>
        <source>Update each instrument as it is connected</source>
        <extracomment>Switch for technicians: every instrument that is plugged in is updated with the chosen file, one after another.</extracomment>
        <translation>Jedes Instrument beim Anschließen aktualisieren</translation>
    </message>
    <message>
        <source>Not available with Erase all memory.</source>
        <translation>Nicht verfügbar mit „Gesamten Speicher löschen“.</translation>
    </message>
    <message>
        <source>Continue</source>
        <extracomment>Button: the technician has seen the failure; the bench goes on with the next instrument.</extracomment>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Save record…</source>
        <extracomment>Button: copies the service record (a CSV file of every update) to a file the user chooses.</extracomment>
        <translation>Protokoll speichern…</translation>
    </message>
    <message>
        <source>Save the service record</source>
        <extracomment>Title of the dialog that saves a copy of the service record.</extracomment>
        <translation>Serviceprotokoll speichern</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
</context>
<context>
    <name>ChosenFileLines</name>
    <message>
        <source>%1 · %2 bytes · SHA-256 %3…</source>
        <translation>%1 · %2 Bytes · SHA-256 %3…</translation>
    </message>
    <message>
        <source>%1 is refused. %2</source>
        <translation>%1 wird abgelehnt. %2</translation>
    </message>
</context>
<context>
    <name>CloseRefusal</name>
    <message>
        <source>Update in progress</source>
        <translation>Update läuft</translation>
    </message>
    <message>
        <source>Closing now would leave the instrument half-written. Please wait until the update has ended.</source>
        <translation>Wenn Sie jetzt schließen, bleibt das Instrument halb beschrieben. Bitte warten Sie, bis das Update beendet ist.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>DFUUpdater</name>
    <message>
        <source>DFU Device: Not Detected</source>
        <translation>DFU-Gerät: Nicht erkannt</translation>
    </message>
    <message>
        <source>DFU Device: Detected</source>
        <translation>DFU-Gerät: Erkannt</translation>
    </message>
    <message>
        <source>DFU Device: %1 instruments detected. Connect one at a time.</source>
        <translation>DFU-Gerät: %1 Instrumente erkannt. Schließen Sie jeweils nur eines an.</translation>
    </message>
    <message>
        <source>DFU Device: Not Detected..</source>
        <translation>DFU-Gerät: Nicht erkannt..</translation>
    </message>
    <message>
        <source>DFU Device: Not Detected...</source>
        <translation>DFU-Gerät: Nicht erkannt...</translation>
    </message>
    <message>
        <source>Firmware programming failed with error code: %1</source>
        <translation>Programmierung der Firmware fehlgeschlagen, Fehlercode: %1</translation>
    </message>
    <message>
        <source>Update success! Please power cycle your device.</source>
        <translation>Update erfolgreich! Bitte schalten Sie das Instrument aus und wieder ein.</translation>
    </message>
    <message>
        <source>Erasing all memory...</source>
        <translation>Gesamter Speicher wird gelöscht...</translation>
    </message>
    <message>
        <source>Memory erase failed with error code: %1</source>
        <translation>Löschen des Speichers fehlgeschlagen, Fehlercode: %1</translation>
    </message>
    <message>
        <source>Memory erase successful! You can now program the device.</source>
        <translation>Speicher erfolgreich gelöscht! Das Instrument kann jetzt programmiert werden.</translation>
    </message>
    <message>
        <source>Device restart failed with error code: %1</source>
        <translation>Neustart des Instruments fehlgeschlagen, Fehlercode: %1</translation>
    </message>
    <message>
        <source>Device restart successful!</source>
        <translation>Instrument erfolgreich neu gestartet!</translation>
    </message>
    <message>
        <source>Install the driver: Hardware &gt; Install Driver.</source>
        <translation>Installieren Sie den Treiber: Hardware &gt; Treiber installieren.</translation>
    </message>
    <message>
        <source>DFU Device: Found but access was denied (%1).</source>
        <translation>DFU-Gerät: Gefunden, aber der Zugriff wurde verweigert (%1).</translation>
    </message>
    <message>
        <source>DFU Device: Found but busy (%1).</source>
        <translation>DFU-Gerät: Gefunden, aber belegt (%1).</translation>
    </message>
    <message>
        <source>Another program holds the instrument: close it and the update can go on.</source>
        <translation>Ein anderes Programm belegt das Instrument: Schließen Sie es, dann kann das Update fortfahren.</translation>
    </message>
    <message>
        <source>DFU Device: Found but cannot be opened (%1).</source>
        <translation>DFU-Gerät: Gefunden, kann aber nicht geöffnet werden (%1).</translation>
    </message>
    <message>
        <source>Unplug the instrument, plug it in again and check the cable.</source>
        <translation>Trennen Sie das Instrument, schließen Sie es wieder an und prüfen Sie das Kabel.</translation>
    </message>
    <message>
        <source>The udev rule %1 gives the user logged in at the machine access: check that it is installed, then plug the instrument in again.</source>
        <translation>Die udev-Regel %1 gibt dem am Rechner angemeldeten Benutzer Zugriff: Prüfen Sie, ob sie installiert ist, und schließen Sie das Instrument dann erneut an.</translation>
    </message>
    <message>
        <source>The update stopped part way. The instrument stays in update mode and it is safe to try again: check the USB cable and press Try again.</source>
        <translation>Das Update wurde unterwegs abgebrochen. Das Instrument bleibt im Update-Modus, ein neuer Versuch ist sicher: Prüfen Sie das USB-Kabel und drücken Sie „Erneut versuchen“.</translation>
    </message>
    <message>
        <source>The firmware file could not be used, and nothing was written: the instrument is unchanged. Choose the file again or another one.</source>
        <translation>Die Firmware-Datei konnte nicht verwendet werden, und es wurde nichts geschrieben: Das Instrument ist unverändert. Wählen Sie die Datei erneut oder eine andere.</translation>
    </message>
    <message>
        <source>This user may not open the instrument, and nothing was written.</source>
        <translation>Dieser Benutzer darf das Instrument nicht öffnen, und es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>Another program holds the instrument, and nothing was written: close it and press Try again.</source>
        <translation>Ein anderes Programm belegt das Instrument, und es wurde nichts geschrieben: Schließen Sie es und drücken Sie „Erneut versuchen“.</translation>
    </message>
    <message>
        <source>TessaroStation PRO found, running its firmware</source>
        <translation>TessaroStation PRO gefunden, die Firmware läuft</translation>
    </message>
    <message>
        <source>Switching to update mode...</source>
        <translation>Wechsel in den Update-Modus...</translation>
    </message>
    <message>
        <source>Switching to update mode failed with error code: %1</source>
        <translation>Wechsel in den Update-Modus fehlgeschlagen, Fehlercode: %1</translation>
    </message>
    <message>
        <source>TessaroStation PRO, in update mode</source>
        <translation>TessaroStation PRO, im Update-Modus</translation>
    </message>
    <message>
        <source>TessaroStation PRO, running its firmware</source>
        <translation>TessaroStation PRO, die Firmware läuft</translation>
    </message>
    <message>
        <source>TessaroStation PRO, serial %1, in update mode</source>
        <extracomment>%1 is the instrument&apos;s serial number.</extracomment>
        <translation>TessaroStation PRO, Seriennummer %1, im Update-Modus</translation>
    </message>
    <message>
        <source>TessaroStation PRO, serial %1, running its firmware</source>
        <translation>TessaroStation PRO, Seriennummer %1, die Firmware läuft</translation>
    </message>
    <message>
        <source>Switch to update mode restarts it in update mode, ready for the update.</source>
        <translation>„In den Update-Modus wechseln“ startet es im Update-Modus neu, bereit für das Update.</translation>
    </message>
    <message>
        <source>Serial %1. Switch to update mode restarts it in update mode, ready for the update.</source>
        <extracomment>%1 is the instrument&apos;s serial number.</extracomment>
        <translation>Seriennummer %1. „In den Update-Modus wechseln“ startet es im Update-Modus neu, bereit für das Update.</translation>
    </message>
    <message>
        <source>Connect the instrument to this computer with its USB cable. An instrument that is running its firmware is switched to update mode from here.</source>
        <translation>Schließen Sie das Instrument mit seinem USB-Kabel an diesen Computer an. Ein Instrument, auf dem seine Firmware läuft, wird von hier aus in den Update-Modus geschaltet.</translation>
    </message>
    <message>
        <source>The update stopped part way, and the instrument is not found now. Plug it back in: it comes back in update mode, and Try again is enabled once it is back.</source>
        <translation>Das Update wurde unterwegs abgebrochen, und das Instrument wird gerade nicht gefunden. Schließen Sie es wieder an: Es meldet sich im Update-Modus zurück, und „Erneut versuchen“ wird freigegeben, sobald es wieder da ist.</translation>
    </message>
    <message>
        <source>Nothing was written: the instrument is unchanged and safe to unplug. One instrument in update mode is found now: press Try again.</source>
        <translation>Es wurde nichts geschrieben: Das Instrument ist unverändert und kann sicher getrennt werden. Ein Instrument im Update-Modus ist jetzt gefunden: Drücken Sie „Erneut versuchen“.</translation>
    </message>
    <message>
        <source>Nothing was written: the instrument is unchanged and safe to unplug. Connect one instrument in update mode, and Try again is enabled once it is found.</source>
        <translation>Es wurde nichts geschrieben: Das Instrument ist unverändert und kann sicher getrennt werden. Schließen Sie ein Instrument im Update-Modus an; „Erneut versuchen“ wird freigegeben, sobald es gefunden ist.</translation>
    </message>
    <message>
        <source>The instrument stopped answering, and nothing was written: it is unchanged.</source>
        <translation>Das Instrument hat aufgehört zu antworten, und es wurde nichts geschrieben: Es ist unverändert.</translation>
    </message>
    <message>
        <source>The instrument answered with an error, and nothing was written: it is unchanged.</source>
        <translation>Das Instrument hat mit einem Fehler geantwortet, und es wurde nichts geschrieben: Es ist unverändert.</translation>
    </message>
    <message>
        <source>Press Try again. If the error comes back, unplug the instrument, plug it in again and try once more; if it still fails, contact service.</source>
        <translation>Drücken Sie „Erneut versuchen“. Tritt der Fehler wieder auf, trennen Sie das Instrument, schließen Sie es wieder an und versuchen Sie es noch einmal; schlägt es weiterhin fehl, wenden Sie sich an den Service.</translation>
    </message>
    <message>
        <source>Plug it back in, and Try again is enabled once it is found.</source>
        <translation>Schließen Sie es wieder an; „Erneut versuchen“ wird freigegeben, sobald es gefunden ist.</translation>
    </message>
    <message>
        <source>Attempt %1 · %2</source>
        <extracomment>%1 counts the updates started with this file on this instrument, %2 is when the last one started.</extracomment>
        <translation>Versuch %1 · %2</translation>
    </message>
    <message>
        <source>Nothing was written: the instrument is unchanged. Make room in the backup folder or make it writable, then press Try again.</source>
        <translation>Es wurde nichts geschrieben: Das Instrument ist unverändert. Schaffen Sie Platz im Sicherungsordner oder machen Sie ihn beschreibbar und drücken Sie dann „Erneut versuchen“.</translation>
    </message>
    <message>
        <source>The backup %1 is damaged: it is no longer the image that was saved.</source>
        <translation>Die Sicherung %1 ist beschädigt: Sie ist nicht mehr das gespeicherte Abbild.</translation>
    </message>
    <message>
        <source>Nothing was written: the instrument is unchanged. Choose another backup.</source>
        <translation>Es wurde nichts geschrieben: Das Instrument ist unverändert. Wählen Sie eine andere Sicherung.</translation>
    </message>
    <message>
        <source>Restore complete! Please power cycle your device.</source>
        <translation>Wiederherstellung abgeschlossen! Bitte schalten Sie das Instrument aus und wieder ein.</translation>
    </message>
    <message>
        <source>Restoring the backup failed with error code: %1</source>
        <translation>Wiederherstellen der Sicherung fehlgeschlagen, Fehlercode: %1</translation>
    </message>
</context>
<context>
    <name>DetailsDialog</name>
    <message>
        <source>Engine output of the last update</source>
        <extracomment>Title of the dialog that shows the log of the last update&apos;s programming run.</extracomment>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>Copy</source>
        <extracomment>Button: copies the log to the clipboard.</extracomment>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Close</source>
        <extracomment>Button: closes the log dialog.</extracomment>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>DriverInstallerNotice</name>
    <message>
        <source>Driver installer not found</source>
        <extracomment>Title of the message shown when Hardware &gt; Install Driver finds no installer beside the program.</extracomment>
        <translation>Treiberinstallationsprogramm nicht gefunden</translation>
    </message>
    <message>
        <source>Driver installer could not be started</source>
        <extracomment>Title of the message shown when the installer is there but the system would not start it.</extracomment>
        <translation>Treiberinstallationsprogramm konnte nicht gestartet werden</translation>
    </message>
    <message>
        <source>&quot;KorvelinDfuDriverInstaller.exe&quot; is in %1, but the system refused to start it. Check that the file is complete and that programs may be run from that folder, then choose Hardware &gt; Install Driver again.</source>
        <extracomment>%1 is the folder that holds the program and the installer.</extracomment>
        <translation>„KorvelinDfuDriverInstaller.exe“ liegt in %1, aber das System hat den Start verweigert. Prüfen Sie, ob die Datei vollständig ist und ob Programme aus diesem Ordner ausgeführt werden dürfen, und wählen Sie dann erneut Hardware &gt; Treiber installieren.</translation>
    </message>
    <message>
        <source>TessaroUpdate looks for &quot;KorvelinDfuDriverInstaller.exe&quot; in %2, but it is not there. That program installs the WinUSB driver for the instrument&apos;s boot loader (%1) and for the DFU interface of the running instrument. Place it beside TessaroUpdate.exe and choose Hardware &gt; Install Driver again.</source>
        <extracomment>%1 is the boot loader&apos;s device identifier, %2 the folder that holds the program. Keep the file names, the identifier and the menu&apos;s path as they are.</extracomment>
        <translation>TessaroUpdate sucht „KorvelinDfuDriverInstaller.exe“ in %2, findet es dort aber nicht. Dieses Programm installiert den WinUSB-Treiber für den Bootloader des Instruments (%1) und für die DFU-Schnittstelle des laufenden Instruments. Legen Sie es neben TessaroUpdate.exe und wählen Sie erneut Hardware &gt; Treiber installieren.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ElapsedLabel</name>
    <message>
        <source>%1 elapsed</source>
        <extracomment>%1 is the time since the update started, as minutes:seconds.</extracomment>
        <translation>%1 vergangen</translation>
    </message>
</context>
<context>
    <name>EraseConfirmation</name>
    <message>
        <source>Erase all memory?</source>
        <extracomment>Title of the question asked before an update that erases the whole flash.</extracomment>
        <translation>Gesamten Speicher löschen?</translation>
    </message>
    <message>
        <source>The update will wipe the instrument&apos;s whole flash, the settings stored above the firmware included. They cannot be brought back.</source>
        <translation>Das Update löscht den gesamten Flash-Speicher des Instruments, auch die oberhalb der Firmware gespeicherten Einstellungen. Sie lassen sich nicht wiederherstellen.</translation>
    </message>
    <message>
        <source>Erase and update</source>
        <extracomment>Button: confirms the update that erases the whole flash first.</extracomment>
        <translation>Löschen und aktualisieren</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>EraseSwitch</name>
    <message>
        <source>Erase all memory</source>
        <extracomment>Switch: erases the instrument&apos;s whole flash, not only the part the firmware needs.</extracomment>
        <translation>Gesamten Speicher löschen</translation>
    </message>
    <message>
        <source>Wipes the whole flash, the settings stored above the firmware included.</source>
        <translation>Löscht den gesamten Flash-Speicher, auch die oberhalb der Firmware gespeicherten Einstellungen.</translation>
    </message>
</context>
<context>
    <name>FirmwareCheck</name>
    <message>
        <source>The file %1 cannot be found.</source>
        <translation>Die Datei %1 wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>Die Datei ist leer.</translation>
    </message>
    <message>
        <source>The file cannot be read: %1</source>
        <translation>Die Datei kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>The file has %1 bytes, more than the instrument&apos;s application area holds (%2 bytes).</source>
        <translation>Die Datei hat %1 Bytes, mehr als der Anwendungsbereich des Instruments fasst (%2 Bytes).</translation>
    </message>
    <message>
        <source>It is too short to hold a vector table.</source>
        <translation>Sie ist zu kurz für eine Vektortabelle.</translation>
    </message>
    <message>
        <source>Its initial stack pointer %1 is not a word-aligned address from 0x20000000 to 0x20020000.</source>
        <translation>Ihr initialer Stackpointer %1 ist keine wortausgerichtete Adresse von 0x20000000 bis 0x20020000.</translation>
    </message>
    <message>
        <source>Its reset handler %1 is not an odd (Thumb) address from 0x08000000 to 0x0807BFFF.</source>
        <translation>Ihr Reset-Handler %1 ist keine ungerade (Thumb-)Adresse von 0x08000000 bis 0x0807BFFF.</translation>
    </message>
    <message>
        <source>This file is not firmware for the TessaroStation PRO</source>
        <translation>Diese Datei ist keine Firmware für die TessaroStation PRO</translation>
    </message>
</context>
<context>
    <name>FirmwareFileDialog</name>
    <message>
        <source>Choose a firmware file</source>
        <translation>Firmware-Datei auswählen</translation>
    </message>
    <message>
        <source>Firmware Files (*.bin)</source>
        <translation>Firmware-Dateien (*.bin)</translation>
    </message>
</context>
<context>
    <name>HardwareMenuBar</name>
    <message>
        <source>Hardware</source>
        <extracomment>Menu of the instrument&apos;s hardware, which holds the driver installation.</extracomment>
        <translation>Hardware</translation>
    </message>
    <message>
        <source>Install Driver</source>
        <translation>Treiber installieren</translation>
    </message>
</context>
<context>
    <name>PrivateFirmwareCopy</name>
    <message>
        <source>The firmware could not be copied for the engine: %1</source>
        <translation>Die Firmware konnte nicht für die Engine kopiert werden: %1</translation>
    </message>
</context>
<context>
    <name>RestoreDialog</name>
    <message>
        <source>Restore a backup</source>
        <extracomment>Title of the dialog that lists the instrument&apos;s backups.</extracomment>
        <translation>Sicherung wiederherstellen</translation>
    </message>
    <message>
        <source>%1 · firmware %2…</source>
        <extracomment>%1 is when the backup was taken, %2 the start of the SHA-256 of the firmware it holds.</extracomment>
        <translation>%1 · Firmware %2…</translation>
    </message>
    <message>
        <source>complete</source>
        <extracomment>A backup whose firmware carries the success flag.</extracomment>
        <translation>vollständig</translation>
    </message>
    <message>
        <source>incomplete firmware</source>
        <extracomment>A backup taken while the instrument held no complete firmware (no success flag).</extracomment>
        <translation>unvollständige Firmware</translation>
    </message>
    <message>
        <source>instrument %1</source>
        <extracomment>%1 is the serial number of the instrument a backup was taken from.
----------
How a backup&apos;s instrument is named in a question: %1 is its serial number.</extracomment>
        <translation>Instrument %1</translation>
    </message>
    <message>
        <source>instrument without a serial number</source>
        <extracomment>A backup of an instrument that reported no serial number.</extracomment>
        <translation>Instrument ohne Seriennummer</translation>
    </message>
    <message>
        <source>There is no backup yet. Every update saves one before it changes the instrument.</source>
        <translation>Es gibt noch keine Sicherung. Jedes Update speichert eine, bevor es das Instrument verändert.</translation>
    </message>
    <message>
        <source>Restore</source>
        <extracomment>Button: writes the chosen backup back to the instrument.</extracomment>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>A backup of another instrument</source>
        <extracomment>Title of the question asked before a backup of another instrument is written.</extracomment>
        <translation>Sicherung eines anderen Instruments</translation>
    </message>
    <message>
        <source>This backup was taken from %1, and the attached instrument reports no serial number, so it cannot be told whether they are the same. Restore it anyway? Its firmware and settings replace the attached instrument&apos;s.</source>
        <extracomment>%1 is the serial number of the instrument the backup was taken from (or a note that it had none).</extracomment>
        <translation>Diese Sicherung stammt von %1, und das angeschlossene Instrument meldet keine Seriennummer; ob es dasselbe ist, lässt sich daher nicht feststellen. Trotzdem wiederherstellen? Ihre Firmware und Einstellungen ersetzen die des angeschlossenen Instruments.</translation>
    </message>
    <message>
        <source>This backup was taken from %1, but the attached instrument is %2. Restore it anyway? Its firmware and settings replace the attached instrument&apos;s.</source>
        <extracomment>%1 is the serial number of the instrument the backup was taken from (or a note that it had none), %2 the attached instrument&apos;s.</extracomment>
        <translation>Diese Sicherung stammt von %1, das angeschlossene Instrument ist aber %2. Trotzdem wiederherstellen? Ihre Firmware und Einstellungen ersetzen die des angeschlossenen Instruments.</translation>
    </message>
    <message>
        <source>an instrument without a serial number</source>
        <translation>einem Instrument ohne Seriennummer</translation>
    </message>
    <message>
        <source>Restore anyway</source>
        <extracomment>Button: restores a backup of another instrument after all.</extracomment>
        <translation>Trotzdem wiederherstellen</translation>
    </message>
</context>
<context>
    <name>RestoreEntry</name>
    <message>
        <source>Restore a backup…</source>
        <extracomment>Button: lists the attached instrument&apos;s backups to write one back.</extracomment>
        <translation>Sicherung wiederherstellen…</translation>
    </message>
</context>
<context>
    <name>RunningUpdate</name>
    <message>
        <source>Do not unplug the instrument until the update has ended.</source>
        <translation>Trennen Sie das Instrument nicht, bevor das Update beendet ist.</translation>
    </message>
    <message>
        <source>%1 · %2% of the update</source>
        <extracomment>%1 is the stage of the update (such as Programming), %2 how much of the whole update is done.</extracomment>
        <translation>%1 · %2 % des Updates</translation>
    </message>
</context>
<context>
    <name>StatusLines</name>
    <message>
        <source>Updating firmware...</source>
        <translation>Firmware wird aktualisiert...</translation>
    </message>
    <message>
        <source>Restoring the backup...</source>
        <translation>Sicherung wird wiederhergestellt...</translation>
    </message>
</context>
<context>
    <name>UnansweredNotice</name>
    <message>
        <source>The instrument has not answered for %1 s. Do not unplug it.</source>
        <extracomment>%1 counts the seconds since the instrument last moved the update on.</extracomment>
        <translation>Das Instrument antwortet seit %1 s nicht. Trennen Sie es nicht.</translation>
    </message>
</context>
<context>
    <name>UpdateButtons</name>
    <message>
        <source>Switch to update mode</source>
        <extracomment>Button: restarts the instrument that runs its firmware in its boot loader, ready for an update.</extracomment>
        <translation>In den Update-Modus wechseln</translation>
    </message>
    <message>
        <source>Update another instrument</source>
        <extracomment>Button after a successful update: clears the result for the next instrument, keeping the file and the erase choice.</extracomment>
        <translation>Weiteres Instrument aktualisieren</translation>
    </message>
    <message>
        <source>Try again</source>
        <extracomment>Button after a failed update: starts it again with the same file.</extracomment>
        <translation>Erneut versuchen</translation>
    </message>
    <message>
        <source>Start Firmware Update</source>
        <translation>Firmware-Update starten</translation>
    </message>
    <message>
        <source>Locate firmware.bin</source>
        <extracomment>Button: opens the file dialog. firmware.bin is the file&apos;s name; keep it as it is.</extracomment>
        <translation>firmware.bin auswählen</translation>
    </message>
    <message>
        <source>Choose another file</source>
        <translation>Andere Datei wählen</translation>
    </message>
    <message>
        <source>Details</source>
        <extracomment>Button: opens the log of the last update.</extracomment>
        <translation>Details</translation>
    </message>
</context>
<context>
    <name>UpdateProgressBar</name>
    <message>
        <source>Stopped: %1</source>
        <extracomment>What a screen reader hears of the bar after a failed update; %1 is the stage and how much was done.</extracomment>
        <translation>Angehalten: %1</translation>
    </message>
</context>
<context>
    <name>UpdateWords</name>
    <message>
        <source>Erasing all memory, up to %1 s</source>
        <extracomment>While the whole flash is erased in one go: %1 is the longest it may take, in seconds.</extracomment>
        <translation>Gesamter Speicher wird gelöscht, bis zu %1 s</translation>
    </message>
    <message>
        <source>Erasing</source>
        <extracomment>Stage of an update: the instrument&apos;s flash is being erased.</extracomment>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Programming</source>
        <extracomment>Stage of an update: the firmware is being written to the instrument.</extracomment>
        <translation>Programmieren</translation>
    </message>
    <message>
        <source>Verifying</source>
        <extracomment>Stage of an update: the written firmware is being read back and compared.</extracomment>
        <translation>Überprüfen</translation>
    </message>
    <message>
        <source>Writing the success flag</source>
        <extracomment>Stage of an update: the mark that tells the boot loader the firmware is complete.</extracomment>
        <translation>Erfolgs-Flag schreiben</translation>
    </message>
    <message>
        <source>Reading</source>
        <extracomment>Stage of an update: the instrument&apos;s memory is being read.</extracomment>
        <translation>Lesen</translation>
    </message>
    <message>
        <source>Comparing</source>
        <extracomment>Stage of an update: what was read is being compared with the file.</extracomment>
        <translation>Vergleichen</translation>
    </message>
    <message>
        <source>Updating</source>
        <extracomment>Stage of an update that is none of the named ones.</extracomment>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>%1 of %2 pages differ</source>
        <extracomment>%1 is how many of the instrument&apos;s flash pages differ from the file, %2 how many pages the file covers.</extracomment>
        <translation>%1 von %2 Seiten weichen ab</translation>
    </message>
    <message>
        <source>Verified: %1 of %2 pages were rewritten</source>
        <extracomment>After a successful update: %1 pages were erased, written and read back, of the %2 pages the file covers.</extracomment>
        <translation>Geprüft: %1 von %2 Seiten wurden neu geschrieben</translation>
    </message>
    <message>
        <source>Already up to date.</source>
        <extracomment>After a successful update that found the instrument already holding this firmware and rewrote nothing.</extracomment>
        <translation>Bereits auf dem neuesten Stand.</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>TessaroStation PRO Firmware Updater v%1</source>
        <extracomment>%1 is the application&apos;s version, such as 0.1.3.</extracomment>
        <translation>TessaroStation PRO Firmware-Updater v%1</translation>
    </message>
</context>
</TS>
