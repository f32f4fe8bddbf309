<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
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
        <source>Install the udev rule for 0483:df11 (see the README) and plug the instrument in again.</source>
        <translation>Installez la règle udev pour 0483:df11 (voir le README) puis rebranchez l&apos;instrument.</translation>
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
</context>
<context>
    <name>FirmwareCheck</name>
    <message>
        <source>This file is not a firmware image for the TessaroStation PRO: it is too short to hold a vector table.</source>
        <translation>Ce fichier n&apos;est pas une image de micrologiciel pour la TessaroStation PRO&#xa0;: il est trop court pour contenir une table des vecteurs.</translation>
    </message>
    <message>
        <source>This file is not a firmware image for the TessaroStation PRO: its initial stack pointer %1 is not a word-aligned address from 0x20000000 to 0x20020000.</source>
        <translation>Ce fichier n&apos;est pas une image de micrologiciel pour la TessaroStation PRO&#xa0;: son pointeur de pile initial %1 n&apos;est pas une adresse alignée sur un mot comprise entre 0x20000000 et 0x20020000.</translation>
    </message>
    <message>
        <source>This file is not a firmware image for the TessaroStation PRO: its reset handler %1 is not an odd (Thumb) address from 0x08000000 to 0x0807BFFF.</source>
        <translation>Ce fichier n&apos;est pas une image de micrologiciel pour la TessaroStation PRO&#xa0;: son gestionnaire de réinitialisation %1 n&apos;est pas une adresse impaire (Thumb) comprise entre 0x08000000 et 0x0807BFFF.</translation>
    </message>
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
</context>
<context>
    <name>PrivateFirmwareCopy</name>
    <message>
        <source>The firmware could not be copied for the engine: %1</source>
        <translation>Le micrologiciel n&apos;a pas pu être copié pour le moteur&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>TessaroStation PRO Firmware Updater v%1</source>
        <extracomment>%1 is the application&apos;s version, such as 0.1.3.</extracomment>
        <translation>Mise à jour du micrologiciel TessaroStation PRO v%1</translation>
    </message>
    <message>
        <source>Hardware</source>
        <extracomment>Menu of the instrument&apos;s hardware, which holds the driver installation.</extracomment>
        <translation>Matériel</translation>
    </message>
    <message>
        <source>Install Driver</source>
        <translation>Installer le pilote</translation>
    </message>
    <message>
        <source>Starting</source>
        <extracomment>Stage of an update, shown as &quot;Starting · 0:03 elapsed&quot;.</extracomment>
        <translation>Démarrage</translation>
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
        <source>Update in progress</source>
        <translation>Mise à jour en cours</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Closing now would leave the instrument half-written. Please wait until the update has ended.</source>
        <translation>Fermer maintenant laisserait l&apos;instrument à moitié programmé. Veuillez attendre la fin de la mise à jour.</translation>
    </message>
    <message>
        <source>Engine output of the last update</source>
        <extracomment>Title of the dialog that shows the log of the last update&apos;s programming run.</extracomment>
        <translation>Sortie du moteur lors de la dernière mise à jour</translation>
    </message>
    <message>
        <source>Firmware programming failed with error code: %1</source>
        <translation>La programmation du micrologiciel a échoué avec le code d&apos;erreur&#xa0;: %1</translation>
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
    <message>
        <source>Updating firmware...</source>
        <translation>Mise à jour du micrologiciel...</translation>
    </message>
    <message>
        <source>Update complete! Please power cycle your device.</source>
        <translation>Mise à jour terminée&#xa0;! Veuillez éteindre puis rallumer l&apos;instrument.</translation>
    </message>
    <message>
        <source>Update failed</source>
        <translation>Échec de la mise à jour</translation>
    </message>
    <message>
        <source>%1 · %2 bytes · SHA-256 %3…</source>
        <translation>%1 · %2 octets · SHA-256 %3…</translation>
    </message>
    <message>
        <source>%1 is refused. %2</source>
        <translation>%1 est refusé. %2</translation>
    </message>
    <message>
        <source>%1 · %2 elapsed</source>
        <extracomment>%1 is the stage of the update, %2 the time since it started as minutes:seconds.</extracomment>
        <translation>%1 · temps écoulé %2</translation>
    </message>
    <message>
        <source>Do not unplug the instrument until the update has ended.</source>
        <translation>Ne débranchez pas l&apos;instrument avant la fin de la mise à jour.</translation>
    </message>
    <message>
        <source>The instrument stays in its boot loader until an update completes: check the USB cable and press Try again.</source>
        <translation>L&apos;instrument reste dans son chargeur d&apos;amorçage tant qu&apos;une mise à jour n&apos;a pas abouti&#xa0;: vérifiez le câble USB et cliquez sur «&#xa0;Réessayer&#xa0;».</translation>
    </message>
    <message>
        <source>Details</source>
        <extracomment>Button: opens the log of the failed update.</extracomment>
        <translation>Détails</translation>
    </message>
    <message>
        <source>Reset</source>
        <extracomment>Button after a successful update: clears the window for the next one (it does not reset the instrument).</extracomment>
        <translation>Réinitialiser</translation>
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
        <source>Erase all memory</source>
        <extracomment>Switch: erases the instrument&apos;s whole flash, not only the part the firmware needs.</extracomment>
        <translation>Effacer toute la mémoire</translation>
    </message>
    <message>
        <source>Choose a firmware file</source>
        <translation>Choisir un fichier de micrologiciel</translation>
    </message>
    <message>
        <source>Firmware Files (*.bin)</source>
        <translation>Fichiers de micrologiciel (*.bin)</translation>
    </message>
    <message>
        <source>0% completed (0 bytes)</source>
        <translation>0&#xa0;% effectué (0 octet)</translation>
    </message>
    <message>
        <source>%1: %2% completed (%3 bytes)</source>
        <translation>%1&#xa0;: %2&#xa0;% effectué (%3 octets)</translation>
    </message>
</context>
</TS>
