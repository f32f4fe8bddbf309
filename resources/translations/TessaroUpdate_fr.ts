<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>BackupStore</name>
    <message>
        <source>The backup folder %1 cannot be made.</source>
        <translation>Le dossier de sauvegarde %1 ne peut pas être créé.</translation>
    </message>
    <message>
        <source>The backup folder %1 cannot be written: %2</source>
        <translation>Impossible d&apos;écrire dans le dossier de sauvegarde %1 : %2</translation>
    </message>
    <message>
        <source>The backup folder %1 has no room for a backup: %2 bytes are free, %3 are needed.</source>
        <translation>Le dossier de sauvegarde %1 n&apos;a pas la place pour une sauvegarde : %2 octets libres, %3 nécessaires.</translation>
    </message>
    <message>
        <source>The backup %1 was taken, but it cannot be read: %2</source>
        <translation>La sauvegarde %1 a été faite, mais elle ne peut pas être lue : %2</translation>
    </message>
    <message>
        <source>The backup %1 was taken, but its description could not be written, so no older backup was deleted: %2</source>
        <translation>La sauvegarde %1 a été faite, mais sa description n&apos;a pas pu être écrite ; aucune sauvegarde plus ancienne n&apos;a donc été supprimée : %2</translation>
    </message>
</context>
<context>
    <name>BenchMode</name>
    <message>
        <source>Nothing has been recorded yet.</source>
        <translation>Rien n’a encore été enregistré.</translation>
    </message>
    <message>
        <source>Record saved as %1</source>
        <translation>Registre enregistré sous %1</translation>
    </message>
    <message>
        <source>failed (error code %1)</source>
        <extracomment>A result in the bench&apos;s list: %1 is the engine&apos;s error code.</extracomment>
        <translation>échec (code d’erreur %1)</translation>
    </message>
    <message>
        <source>already up to date</source>
        <extracomment>A result in the bench&apos;s list: the instrument already held this firmware.</extracomment>
        <translation>déjà à jour</translation>
    </message>
    <message>
        <source>updated</source>
        <extracomment>A result in the bench&apos;s list.</extracomment>
        <translation>mis à jour</translation>
    </message>
    <message>
        <source>(no serial number)</source>
        <translation>(pas de numéro de série)</translation>
    </message>
    <message>
        <source>pages rewritten: %1</source>
        <extracomment>In the bench&apos;s list: %1 is how many flash pages the update rewrote.</extracomment>
        <translation>pages réécrites : %1</translation>
    </message>
    <message>
        <source>Connect the next instrument.</source>
        <translation>Branchez l’instrument suivant.</translation>
    </message>
    <message>
        <source>Updating the instrument...</source>
        <translation>Mise à jour de l’instrument...</translation>
    </message>
    <message>
        <source>Unplug the instrument to go on with the next one.</source>
        <translation>Débranchez l’instrument pour passer au suivant.</translation>
    </message>
    <message>
        <source>The bench is stopped: see what failed, then press Continue.</source>
        <translation>La série est arrêtée : voyez ce qui a échoué, puis appuyez sur Continuer.</translation>
    </message>
    <message>
        <source>%1 updated · %2 already up to date · %3 failed</source>
        <extracomment>The bench&apos;s results so far: %1 instruments updated, %2 that already held the firmware, %3 failed.</extracomment>
        <translation>%1 mis à jour · %2 déjà à jour · %3 en échec</translation>
    </message>
    <message>
        <source>The service record %1 could not be written: %2</source>
        <translation>Le registre de service %1 n’a pas pu être écrit : %2</translation>
    </message>
    <message>
        <source>The service record %1 could not be written: its folder cannot be made.</source>
        <translation>Le registre de service %1 n’a pas pu être écrit : son dossier ne peut pas être créé.</translation>
    </message>
    <message>
        <source>The service record %1 could not be read: %2</source>
        <translation>Le registre de service %1 n’a pas pu être lu : %2</translation>
    </message>
    <message>
        <source>The record could not be saved as %1: %2</source>
        <translation>Le registre n’a pas pu être enregistré sous %1 : %2</translation>
    </message>
</context>
<context>
    <name>BenchPanel</name>
    <message>
        <source>Update each instrument as it is connected</source>
        <extracomment>Switch for technicians: every instrument that is plugged in is updated with the chosen file, one after another.</extracomment>
        <translation>Mettre à jour chaque instrument dès qu’il est branché</translation>
    </message>
    <message>
        <source>Not available with Erase all memory.</source>
        <translation>Indisponible avec « Effacer toute la mémoire ».</translation>
    </message>
    <message>
        <source>Continue</source>
        <extracomment>Button: the technician has seen the failure; the bench goes on with the next instrument.</extracomment>
        <translation>Continuer</translation>
    </message>
    <message>
        <source>Save record…</source>
        <extracomment>Button: copies the service record (a CSV file of every update) to a file the user chooses.</extracomment>
        <translation>Enregistrer le registre…</translation>
    </message>
    <message>
        <source>Save the service record</source>
        <extracomment>Title of the dialog that saves a copy of the service record.</extracomment>
        <translation>Enregistrer le registre de service</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>Fichiers CSV (*.csv)</translation>
    </message>
</context>
<context>
    <name>ChosenFileLines</name>
    <message>
        <source>%1 · %2 bytes · SHA-256 %3…</source>
        <translation>%1 · %2 octets · SHA-256 %3…</translation>
    </message>
    <message>
        <source>%1 is refused. %2</source>
        <translation>%1 est refusé. %2</translation>
    </message>
</context>
<context>
    <name>CloseRefusal</name>
    <message>
        <source>Update in progress</source>
        <translation>Mise à jour en cours</translation>
    </message>
    <message>
        <source>Closing now would leave the instrument half-written. Please wait until the update has ended.</source>
        <translation>Fermer maintenant laisserait l&apos;instrument à moitié programmé. Veuillez attendre la fin de la mise à jour.</translation>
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
        <translation>Périphérique DFU&#xa0;: non détecté</translation>
    </message>
    <message>
        <source>DFU Device: Detected</source>
        <translation>Périphérique DFU&#xa0;: détecté</translation>
    </message>
    <message>
        <source>DFU Device: %1 instruments detected. Connect one at a time.</source>
        <translation>Périphérique DFU&#xa0;: %1 instruments détectés. Branchez-en un seul à la fois.</translation>
    </message>
    <message>
        <source>DFU Device: Not Detected..</source>
        <translation>Périphérique DFU&#xa0;: non détecté..</translation>
    </message>
    <message>
        <source>DFU Device: Not Detected...</source>
        <translation>Périphérique DFU&#xa0;: non détecté...</translation>
    </message>
    <message>
        <source>Firmware programming failed with error code: %1</source>
        <translation>La programmation du micrologiciel a échoué avec le code d&apos;erreur&#xa0;: %1</translation>
    </message>
    <message>
        <source>Update success! Please power cycle your device.</source>
        <translation>Mise à jour réussie&#xa0;! Veuillez éteindre puis rallumer l&apos;instrument.</translation>
    </message>
    <message>
        <source>Erasing all memory...</source>
        <translation>Effacement de toute la mémoire...</translation>
    </message>
    <message>
        <source>Memory erase failed with error code: %1</source>
        <translation>L&apos;effacement de la mémoire a échoué avec le code d&apos;erreur&#xa0;: %1</translation>
    </message>
    <message>
        <source>Memory erase successful! You can now program the device.</source>
        <translation>Mémoire effacée avec succès&#xa0;! Vous pouvez maintenant programmer l&apos;instrument.</translation>
    </message>
    <message>
        <source>Device restart failed with error code: %1</source>
        <translation>Le redémarrage de l&apos;instrument a échoué avec le code d&apos;erreur&#xa0;: %1</translation>
    </message>
    <message>
        <source>Device restart successful!</source>
        <translation>Instrument redémarré avec succès&#xa0;!</translation>
    </message>
    <message>
        <source>Install the driver: Hardware &gt; Install Driver.</source>
        <translation>Installez le pilote&#xa0;: Matériel &gt; Installer le pilote.</translation>
    </message>
    <message>
        <source>DFU Device: Found but access was denied (%1).</source>
        <translation>Périphérique DFU&#xa0;: trouvé, mais l&apos;accès a été refusé (%1).</translation>
    </message>
    <message>
        <source>DFU Device: Found but busy (%1).</source>
        <translation>Périphérique DFU&#xa0;: trouvé, mais occupé (%1).</translation>
    </message>
    <message>
        <source>Another program holds the instrument: close it and the update can go on.</source>
        <translation>Un autre programme utilise l&apos;instrument&#xa0;: fermez-le pour que la mise à jour puisse continuer.</translation>
    </message>
    <message>
        <source>DFU Device: Found but cannot be opened (%1).</source>
        <translation>Périphérique DFU&#xa0;: trouvé, mais impossible à ouvrir (%1).</translation>
    </message>
    <message>
        <source>Unplug the instrument, plug it in again and check the cable.</source>
        <translation>Débranchez l&apos;instrument, rebranchez-le et vérifiez le câble.</translation>
    </message>
    <message>
        <source>The udev rule %1 gives the user logged in at the machine access: check that it is installed, then plug the instrument in again.</source>
        <translation>La règle udev %1 donne l&apos;accès à l&apos;utilisateur connecté sur la machine : vérifiez qu&apos;elle est installée, puis rebranchez l&apos;instrument.</translation>
    </message>
    <message>
        <source>The update stopped part way. The instrument stays in update mode and it is safe to try again: check the USB cable and press Try again.</source>
        <translation>La mise à jour s&apos;est arrêtée en cours de route. L&apos;instrument reste en mode mise à jour et vous pouvez réessayer sans risque : vérifiez le câble USB et appuyez sur Réessayer.</translation>
    </message>
    <message>
        <source>The firmware file could not be used, and nothing was written: the instrument is unchanged. Choose the file again or another one.</source>
        <translation>Le fichier du micrologiciel n&apos;a pas pu être utilisé et rien n&apos;a été écrit : l&apos;instrument est inchangé. Choisissez de nouveau le fichier ou un autre.</translation>
    </message>
    <message>
        <source>This user may not open the instrument, and nothing was written.</source>
        <translation>Cet utilisateur n&apos;a pas le droit d&apos;ouvrir l&apos;instrument, et rien n&apos;a été écrit.</translation>
    </message>
    <message>
        <source>Another program holds the instrument, and nothing was written: close it and press Try again.</source>
        <translation>Un autre programme utilise l&apos;instrument et rien n&apos;a été écrit : fermez-le et appuyez sur Réessayer.</translation>
    </message>
    <message>
        <source>TessaroStation PRO found, running its firmware</source>
        <translation>TessaroStation PRO trouvé, son micrologiciel est en cours d&apos;exécution</translation>
    </message>
    <message>
        <source>Switching to update mode...</source>
        <translation>Passage en mode mise à jour...</translation>
    </message>
    <message>
        <source>Switching to update mode failed with error code: %1</source>
        <translation>Le passage en mode mise à jour a échoué, code d&apos;erreur : %1</translation>
    </message>
    <message>
        <source>TessaroStation PRO, in update mode</source>
        <translation>TessaroStation PRO, en mode mise à jour</translation>
    </message>
    <message>
        <source>TessaroStation PRO, running its firmware</source>
        <translation>TessaroStation PRO, son firmware en cours d&apos;exécution</translation>
    </message>
    <message>
        <source>TessaroStation PRO, serial %1, in update mode</source>
        <extracomment>%1 is the instrument&apos;s serial number.</extracomment>
        <translation>TessaroStation PRO, numéro de série %1, en mode mise à jour</translation>
    </message>
    <message>
        <source>TessaroStation PRO, serial %1, running its firmware</source>
        <translation>TessaroStation PRO, numéro de série %1, son firmware en cours d&apos;exécution</translation>
    </message>
    <message>
        <source>Switch to update mode restarts it in update mode, ready for the update.</source>
        <translation>Le bouton Passer en mode mise à jour le redémarre en mode mise à jour, prêt pour la mise à jour.</translation>
    </message>
    <message>
        <source>Serial %1. Switch to update mode restarts it in update mode, ready for the update.</source>
        <extracomment>%1 is the instrument&apos;s serial number.</extracomment>
        <translation>Numéro de série %1. Le bouton Passer en mode mise à jour le redémarre en mode mise à jour, prêt pour la mise à jour.</translation>
    </message>
    <message>
        <source>Connect the instrument to this computer with its USB cable. An instrument that is running its firmware is switched to update mode from here.</source>
        <translation>Branchez l&apos;instrument à cet ordinateur avec son câble USB. Un instrument dont le firmware est en cours d&apos;exécution est passé en mode mise à jour d&apos;ici.</translation>
    </message>
    <message>
        <source>The update stopped part way, and the instrument is not found now. Plug it back in: it comes back in update mode, and Try again is enabled once it is back.</source>
        <translation>La mise à jour s&apos;est arrêtée en cours de route et l&apos;instrument n&apos;est plus détecté. Rebranchez-le&#xa0;: il revient en mode mise à jour, et Réessayer est activé dès qu&apos;il est de retour.</translation>
    </message>
    <message>
        <source>Nothing was written: the instrument is unchanged and safe to unplug. One instrument in update mode is found now: press Try again.</source>
        <translation>Rien n&apos;a été écrit&#xa0;: l&apos;instrument est inchangé et peut être débranché sans risque. Un instrument en mode mise à jour est maintenant détecté&#xa0;: appuyez sur Réessayer.</translation>
    </message>
    <message>
        <source>Nothing was written: the instrument is unchanged and safe to unplug. Connect one instrument in update mode, and Try again is enabled once it is found.</source>
        <translation>Rien n&apos;a été écrit&#xa0;: l&apos;instrument est inchangé et peut être débranché sans risque. Branchez un instrument en mode mise à jour&#xa0;; Réessayer est activé dès qu&apos;il est détecté.</translation>
    </message>
    <message>
        <source>The instrument stopped answering, and nothing was written: it is unchanged.</source>
        <translation>L&apos;instrument a cessé de répondre et rien n&apos;a été écrit&#xa0;: il est inchangé.</translation>
    </message>
    <message>
        <source>The instrument answered with an error, and nothing was written: it is unchanged.</source>
        <translation>L&apos;instrument a répondu par une erreur et rien n&apos;a été écrit&#xa0;: il est inchangé.</translation>
    </message>
    <message>
        <source>Press Try again. If the error comes back, unplug the instrument, plug it in again and try once more; if it still fails, contact service.</source>
        <translation>Appuyez sur Réessayer. Si l&apos;erreur revient, débranchez l&apos;instrument, rebranchez-le et réessayez&#xa0;; si l&apos;échec persiste, contactez le service après-vente.</translation>
    </message>
    <message>
        <source>Plug it back in, and Try again is enabled once it is found.</source>
        <translation>Rebranchez-le&#xa0;; Réessayer est activé dès qu&apos;il est détecté.</translation>
    </message>
    <message>
        <source>Attempt %1 · %2</source>
        <extracomment>%1 counts the updates started with this file on this instrument, %2 is when the last one started.</extracomment>
        <translation>Tentative %1 · %2</translation>
    </message>
    <message>
        <source>Nothing was written: the instrument is unchanged. Make room in the backup folder or make it writable, then press Try again.</source>
        <translation>Rien n&apos;a été écrit : l&apos;instrument est inchangé. Libérez de la place dans le dossier de sauvegarde ou rendez-le accessible en écriture, puis appuyez sur Réessayer.</translation>
    </message>
    <message>
        <source>The backup %1 is damaged: it is no longer the image that was saved.</source>
        <translation>La sauvegarde %1 est endommagée : ce n&apos;est plus l&apos;image qui a été enregistrée.</translation>
    </message>
    <message>
        <source>Nothing was written: the instrument is unchanged. Choose another backup.</source>
        <translation>Rien n&apos;a été écrit : l&apos;instrument est inchangé. Choisissez une autre sauvegarde.</translation>
    </message>
    <message>
        <source>Restore complete! Please power cycle your device.</source>
        <translation>Restauration terminée&#xa0;! Veuillez éteindre puis rallumer l&apos;instrument.</translation>
    </message>
    <message>
        <source>Restoring the backup failed with error code: %1</source>
        <translation>La restauration de la sauvegarde a échoué avec le code d&apos;erreur&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>DetailsDialog</name>
    <message>
        <source>Engine output of the last update</source>
        <extracomment>Title of the dialog that shows the log of the last update&apos;s programming run.</extracomment>
        <translation>Sortie du moteur lors de la dernière mise à jour</translation>
    </message>
    <message>
        <source>Copy</source>
        <extracomment>Button: copies the log to the clipboard.</extracomment>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Close</source>
        <extracomment>Button: closes the log dialog.</extracomment>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>DriverInstallerNotice</name>
    <message>
        <source>Driver installer not found</source>
        <extracomment>Title of the message shown when Hardware &gt; Install Driver finds no installer beside the program.</extracomment>
        <translation>Programme d’installation du pilote introuvable</translation>
    </message>
    <message>
        <source>Driver installer could not be started</source>
        <extracomment>Title of the message shown when the installer is there but the system would not start it.</extracomment>
        <translation>Impossible de lancer le programme d’installation du pilote</translation>
    </message>
    <message>
        <source>&quot;KorvelinDfuDriverInstaller.exe&quot; is in %1, but the system refused to start it. Check that the file is complete and that programs may be run from that folder, then choose Hardware &gt; Install Driver again.</source>
        <extracomment>%1 is the folder that holds the program and the installer.</extracomment>
        <translation>«&#xa0;KorvelinDfuDriverInstaller.exe&#xa0;» se trouve dans %1, mais le système a refusé de le lancer. Vérifiez que le fichier est complet et que les programmes de ce dossier peuvent être exécutés, puis choisissez de nouveau Matériel &gt; Installer le pilote.</translation>
    </message>
    <message>
        <source>TessaroUpdate looks for &quot;KorvelinDfuDriverInstaller.exe&quot; in %2, but it is not there. That program installs the WinUSB driver for the instrument&apos;s boot loader (%1) and for the DFU interface of the running instrument. Place it beside TessaroUpdate.exe and choose Hardware &gt; Install Driver again.</source>
        <extracomment>%1 is the boot loader&apos;s device identifier, %2 the folder that holds the program. Keep the file names, the identifier and the menu&apos;s path as they are.</extracomment>
        <translation>TessaroUpdate cherche «&#xa0;KorvelinDfuDriverInstaller.exe&#xa0;» dans %2, mais il n’y est pas. Ce programme installe le pilote WinUSB pour le chargeur d’amorçage de l’instrument (%1) et pour l’interface DFU de l’instrument en marche. Placez-le à côté de TessaroUpdate.exe et choisissez de nouveau Matériel &gt; Installer le pilote.</translation>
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
        <translation>%1 écoulé</translation>
    </message>
</context>
<context>
    <name>EraseConfirmation</name>
    <message>
        <source>Erase all memory?</source>
        <extracomment>Title of the question asked before an update that erases the whole flash.</extracomment>
        <translation>Effacer toute la mémoire ?</translation>
    </message>
    <message>
        <source>The update will wipe the instrument&apos;s whole flash, the settings stored above the firmware included. They cannot be brought back.</source>
        <translation>La mise à jour effacera toute la mémoire flash de l&apos;instrument, y compris les réglages enregistrés au-dessus du micrologiciel. Ils ne pourront pas être récupérés.</translation>
    </message>
    <message>
        <source>Erase and update</source>
        <extracomment>Button: confirms the update that erases the whole flash first.</extracomment>
        <translation>Effacer et mettre à jour</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>EraseSwitch</name>
    <message>
        <source>Erase all memory</source>
        <extracomment>Switch: erases the instrument&apos;s whole flash, not only the part the firmware needs.</extracomment>
        <translation>Effacer toute la mémoire</translation>
    </message>
    <message>
        <source>Wipes the whole flash, the settings stored above the firmware included.</source>
        <translation>Efface toute la mémoire flash, y compris les réglages enregistrés au-dessus du micrologiciel.</translation>
    </message>
</context>
<context>
    <name>FirmwareCheck</name>
    <message>
        <source>The file %1 cannot be found.</source>
        <translation>Le fichier %1 est introuvable.</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>Le fichier est vide.</translation>
    </message>
    <message>
        <source>The file cannot be read: %1</source>
        <translation>Impossible de lire le fichier&#xa0;: %1</translation>
    </message>
    <message>
        <source>The file has %1 bytes, more than the instrument&apos;s application area holds (%2 bytes).</source>
        <translation>Le fichier fait %1 octets, plus que ne peut contenir la zone d&apos;application de l&apos;instrument (%2 octets).</translation>
    </message>
    <message>
        <source>It is too short to hold a vector table.</source>
        <translation>Il est trop court pour contenir une table des vecteurs.</translation>
    </message>
    <message>
        <source>Its initial stack pointer %1 is not a word-aligned address from 0x20000000 to 0x20020000.</source>
        <translation>Son pointeur de pile initial %1 n&apos;est pas une adresse alignée sur un mot comprise entre 0x20000000 et 0x20020000.</translation>
    </message>
    <message>
        <source>Its reset handler %1 is not an odd (Thumb) address from 0x08000000 to 0x0807BFFF.</source>
        <translation>Son gestionnaire de réinitialisation %1 n&apos;est pas une adresse impaire (Thumb) comprise entre 0x08000000 et 0x0807BFFF.</translation>
    </message>
    <message>
        <source>This file is not firmware for the TessaroStation PRO</source>
        <translation>Ce fichier n&apos;est pas un micrologiciel pour la TessaroStation PRO</translation>
    </message>
</context>
<context>
    <name>FirmwareFileDialog</name>
    <message>
        <source>Choose a firmware file</source>
        <translation>Choisir un fichier de micrologiciel</translation>
    </message>
    <message>
        <source>Firmware Files (*.bin)</source>
        <translation>Fichiers de micrologiciel (*.bin)</translation>
    </message>
</context>
<context>
    <name>HardwareMenuBar</name>
    <message>
        <source>Hardware</source>
        <extracomment>Menu of the instrument&apos;s hardware, which holds the driver installation.</extracomment>
        <translation>Matériel</translation>
    </message>
    <message>
        <source>Install Driver</source>
        <translation>Installer le pilote</translation>
    </message>
</context>
<context>
    <name>PrivateFirmwareCopy</name>
    <message>
        <source>The firmware could not be copied for the engine: %1</source>
        <translation>Le micrologiciel n&apos;a pas pu être copié pour le moteur&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>RestoreDialog</name>
    <message>
        <source>Restore a backup</source>
        <extracomment>Title of the dialog that lists the instrument&apos;s backups.</extracomment>
        <translation>Restaurer une sauvegarde</translation>
    </message>
    <message>
        <source>%1 · firmware %2…</source>
        <extracomment>%1 is when the backup was taken, %2 the start of the SHA-256 of the firmware it holds.</extracomment>
        <translation>%1 · micrologiciel %2…</translation>
    </message>
    <message>
        <source>complete</source>
        <extracomment>A backup whose firmware carries the success flag.</extracomment>
        <translation>complet</translation>
    </message>
    <message>
        <source>incomplete firmware</source>
        <extracomment>A backup taken while the instrument held no complete firmware (no success flag).</extracomment>
        <translation>micrologiciel incomplet</translation>
    </message>
    <message>
        <source>instrument %1</source>
        <extracomment>%1 is the serial number of the instrument a backup was taken from.
----------
How a backup&apos;s instrument is named in a question: %1 is its serial number.</extracomment>
        <translation>instrument %1</translation>
    </message>
    <message>
        <source>instrument without a serial number</source>
        <extracomment>A backup of an instrument that reported no serial number.</extracomment>
        <translation>instrument sans numéro de série</translation>
    </message>
    <message>
        <source>There is no backup yet. Every update saves one before it changes the instrument.</source>
        <translation>Il n&apos;y a pas encore de sauvegarde. Chaque mise à jour en enregistre une avant de modifier l&apos;instrument.</translation>
    </message>
    <message>
        <source>Restore</source>
        <extracomment>Button: writes the chosen backup back to the instrument.</extracomment>
        <translation>Restaurer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>A backup of another instrument</source>
        <extracomment>Title of the question asked before a backup of another instrument is written.</extracomment>
        <translation>Sauvegarde d&apos;un autre instrument</translation>
    </message>
    <message>
        <source>This backup was taken from %1, and the attached instrument reports no serial number, so it cannot be told whether they are the same. Restore it anyway? Its firmware and settings replace the attached instrument&apos;s.</source>
        <extracomment>%1 is the serial number of the instrument the backup was taken from (or a note that it had none).</extracomment>
        <translation>Cette sauvegarde provient de %1, et l&apos;instrument branché ne donne pas de numéro de série : impossible de savoir s&apos;il s&apos;agit du même. La restaurer quand même&#xa0;? Son micrologiciel et ses réglages remplacent ceux de l&apos;instrument branché.</translation>
    </message>
    <message>
        <source>This backup was taken from %1, but the attached instrument is %2. Restore it anyway? Its firmware and settings replace the attached instrument&apos;s.</source>
        <extracomment>%1 is the serial number of the instrument the backup was taken from (or a note that it had none), %2 the attached instrument&apos;s.</extracomment>
        <translation>Cette sauvegarde provient de %1, mais l&apos;instrument branché est %2. La restaurer quand même&#xa0;? Son micrologiciel et ses réglages remplacent ceux de l&apos;instrument branché.</translation>
    </message>
    <message>
        <source>an instrument without a serial number</source>
        <translation>un instrument sans numéro de série</translation>
    </message>
    <message>
        <source>Restore anyway</source>
        <extracomment>Button: restores a backup of another instrument after all.</extracomment>
        <translation>Restaurer quand même</translation>
    </message>
</context>
<context>
    <name>RestoreEntry</name>
    <message>
        <source>Restore a backup…</source>
        <extracomment>Button: lists the attached instrument&apos;s backups to write one back.</extracomment>
        <translation>Restaurer une sauvegarde…</translation>
    </message>
</context>
<context>
    <name>RunningUpdate</name>
    <message>
        <source>Do not unplug the instrument until the update has ended.</source>
        <translation>Ne débranchez pas l&apos;instrument avant la fin de la mise à jour.</translation>
    </message>
    <message>
        <source>%1 · %2% of the update</source>
        <extracomment>%1 is the stage of the update (such as Programming), %2 how much of the whole update is done.</extracomment>
        <translation>%1 · %2 % de la mise à jour</translation>
    </message>
</context>
<context>
    <name>StatusLines</name>
    <message>
        <source>Updating firmware...</source>
        <translation>Mise à jour du micrologiciel...</translation>
    </message>
    <message>
        <source>Restoring the backup...</source>
        <translation>Restauration de la sauvegarde...</translation>
    </message>
</context>
<context>
    <name>UnansweredNotice</name>
    <message>
        <source>The instrument has not answered for %1 s. Do not unplug it.</source>
        <extracomment>%1 counts the seconds since the instrument last moved the update on.</extracomment>
        <translation>L&apos;instrument ne répond plus depuis %1&#xa0;s. Ne le débranchez pas.</translation>
    </message>
</context>
<context>
    <name>UpdateButtons</name>
    <message>
        <source>Switch to update mode</source>
        <extracomment>Button: restarts the instrument that runs its firmware in its boot loader, ready for an update.</extracomment>
        <translation>Passer en mode mise à jour</translation>
    </message>
    <message>
        <source>Update another instrument</source>
        <extracomment>Button after a successful update: clears the result for the next instrument, keeping the file and the erase choice.</extracomment>
        <translation>Mettre à jour un autre instrument</translation>
    </message>
    <message>
        <source>Try again</source>
        <extracomment>Button after a failed update: starts it again with the same file.</extracomment>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>Start Firmware Update</source>
        <translation>Lancer la mise à jour</translation>
    </message>
    <message>
        <source>Locate firmware.bin</source>
        <extracomment>Button: opens the file dialog. firmware.bin is the file&apos;s name; keep it as it is.</extracomment>
        <translation>Choisir le fichier firmware.bin</translation>
    </message>
    <message>
        <source>Choose another file</source>
        <translation>Choisir un autre fichier</translation>
    </message>
    <message>
        <source>Details</source>
        <extracomment>Button: opens the log of the last update.</extracomment>
        <translation>Détails</translation>
    </message>
</context>
<context>
    <name>UpdateProgressBar</name>
    <message>
        <source>Stopped: %1</source>
        <extracomment>What a screen reader hears of the bar after a failed update; %1 is the stage and how much was done.</extracomment>
        <translation>Interrompu&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>UpdateWords</name>
    <message>
        <source>Erasing all memory, up to %1 s</source>
        <extracomment>While the whole flash is erased in one go: %1 is the longest it may take, in seconds.</extracomment>
        <translation>Effacement de toute la mémoire, jusqu’à %1 s</translation>
    </message>
    <message>
        <source>Erasing</source>
        <extracomment>Stage of an update: the instrument&apos;s flash is being erased.</extracomment>
        <translation>Effacement</translation>
    </message>
    <message>
        <source>Programming</source>
        <extracomment>Stage of an update: the firmware is being written to the instrument.</extracomment>
        <translation>Programmation</translation>
    </message>
    <message>
        <source>Verifying</source>
        <extracomment>Stage of an update: the written firmware is being read back and compared.</extracomment>
        <translation>Vérification</translation>
    </message>
    <message>
        <source>Writing the success flag</source>
        <extracomment>Stage of an update: the mark that tells the boot loader the firmware is complete.</extracomment>
        <translation>Écriture de l&apos;indicateur de réussite</translation>
    </message>
    <message>
        <source>Reading</source>
        <extracomment>Stage of an update: the instrument&apos;s memory is being read.</extracomment>
        <translation>Lecture</translation>
    </message>
    <message>
        <source>Comparing</source>
        <extracomment>Stage of an update: what was read is being compared with the file.</extracomment>
        <translation>Comparaison</translation>
    </message>
    <message>
        <source>Updating</source>
        <extracomment>Stage of an update that is none of the named ones.</extracomment>
        <translation>Mise à jour</translation>
    </message>
    <message>
        <source>%1 of %2 pages differ</source>
        <extracomment>%1 is how many of the instrument&apos;s flash pages differ from the file, %2 how many pages the file covers.</extracomment>
        <translation>%1 pages sur %2 diffèrent</translation>
    </message>
    <message>
        <source>Verified: %1 of %2 pages were rewritten</source>
        <extracomment>After a successful update: %1 pages were erased, written and read back, of the %2 pages the file covers.</extracomment>
        <translation>Vérifié&#xa0;: %1 pages sur %2 ont été réécrites</translation>
    </message>
    <message>
        <source>Already up to date.</source>
        <extracomment>After a successful update that found the instrument already holding this firmware and rewrote nothing.</extracomment>
        <translation>Déjà à jour.</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>TessaroStation PRO Firmware Updater v%1</source>
        <extracomment>%1 is the application&apos;s version, such as 0.1.3.</extracomment>
        <translation>Mise à jour du micrologiciel TessaroStation PRO v%1</translation>
    </message>
</context>
</TS>
