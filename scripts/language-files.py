#!/usr/bin/env python3
"""Writes the language files that go with the program (resources/lang/Language.DEU, .ENG, .FRA).

The program fills every missing key of a language file with the text it shows at that moment, so a
run with a language code of no file at all writes a file with every key of the nine language-aware
windows and the built-in German texts. That file is the base here:

    scripts/language-files.py BASE-FILE

makes the German file from it (with the German window titles) and the English and French files from
the translations below. A German text without a translation stops the script with a list of what is
missing, so that a new control cannot ship untranslated.
"""

import re
import sys
from pathlib import Path

# Window titles: German, English, French.
TITLES = {
    "MainFrm": ("TQ5 Report", "TQ5 Report", "TQ5 Report"),
    "LangResFrm": ("Meldungstexte", "Message texts", "Textes des messages"),
    "LangSettingsFrm": ("Sprachauswahl", "Language selection", "Choix de la langue"),
    "MeasurementDataFrm": ("Verlauf", "Curve", "Courbe"),
    "ProtocolFrm": ("Protokoll Gerätedaten", "Instrument data log", "Journal des données de l'appareil"),
    "ReportMasterFrm": ("Formular", "Form", "Formulaire"),
    "SearchDlgFrm": ("Suchen", "Search", "Recherche"),
    "SettingsFrm": ("Programmeinstellungen ", "Program settings", "Paramètres du programme"),
    "WaitFrm": ("Bitte warten", "Please wait", "Veuillez patienter"),
    "DueTestsFrm": ("Fällige Prüfungen", "Tests due", "Contrôles à échéance"),
}

# Texts that belong to one key only, where the German text alone does not decide the translation.
BY_KEY = {
    # The placeholder of a report chart breaks its text into two lines at "#".
    "LangResFrm.Label77": ("Click here to take over #the current test",
                           "Cliquer ici pour reprendre #la mesure actuelle"),
    # The signing pad clears its strokes and takes them over into the page.
    "ReportMasterFrm.SignClearLabel": ("Clear", "Effacer"),
    "ReportMasterFrm.SignTakeLabel": ("Take over", "Reprendre"),
    # The button is narrower than the message title of the same German text.
    "SettingsFrm.Button8": ("Create demo data", "Données de démo"),
}

# German text -> (English, French). Leading and trailing blanks do not count: INI values are read
# without them.
TEXTS = {
    # Due dates, the list of tests due and the report sent by mail
    "Fällige Prüfungen":
        ("Tests due",
         "Contrôles à échéance"),
    "Fällig am :":
        ("Due on:",
         "Échéance :"),
    "Fällig am":
        ("Due on",
         "Échéance"),
    "Per E-Mail senden":
        ("Send by e-mail",
         "Envoyer par e-mail"),
    "Auf diesem Computer ist kein E-Mail-Programm eingerichtet. Die PDF-Datei liegt in Ihrem Dokumentenordner. Soll sie mit „PDF speichern unter…“ an einem Ort Ihrer Wahl gespeichert werden?":
        ("No e-mail program is set up on this computer. The PDF file is in your documents folder. Save it with “Save PDF as…” in a place of your choice?",
         "Aucun programme de messagerie n'est configuré sur cet ordinateur. Le fichier PDF se trouve dans votre dossier Documents. L'enregistrer avec « Enregistrer le PDF sous… » à l'endroit de votre choix ?"),
    "Das E-Mail-Programm hat die Nachricht nicht angenommen. Die PDF-Datei liegt in Ihrem Dokumentenordner:":
        ("The e-mail program did not accept the message. The PDF file is in your documents folder:",
         "Le programme de messagerie n'a pas accepté le message. Le fichier PDF se trouve dans votre dossier Documents :"),
    "Fälligkeit":
        ("Due dates",
         "Échéances"),
    "Prüfintervall in Monaten je Messungstyp (leer: keine Fälligkeit)":
        ("Test interval in months per test type (empty: none)",
         "Intervalle de contrôle en mois par type de mesure (vide : aucun)"),
    "Das Prüfintervall „%s“ für %s ist ungültig: erlaubt sind ganze Monate von 1 bis 600 (50 Jahre), leer heißt keine Fälligkeit.":
        ("The test interval “%s” for %s is not valid: whole months from 1 to 600 (50 years) are allowed, empty means none.",
         "L'intervalle de contrôle « %s » pour %s n'est pas valable : de 1 à 600 mois entiers (50 ans), vide signifie aucun."),
    "Überfällige und in den nächsten":
        ("Overdue and due in the next",
         "En retard et à échéance dans les"),
    "Tagen fällige Prüfungen":
        ("days",
         "jours"),
    "Aktualisieren":
        ("Refresh",
         "Actualiser"),
    "Als Tabelle speichern…":
        ("Save as worksheet…",
         "Enregistrer comme tableau…"),
    "Schließen":
        ("Close",
         "Fermer"),
    "überfällig":
        ("overdue",
         "en retard"),
    "heute":
        ("today",
         "aujourd'hui"),
    # Messages
    "Es ist noch kein Laufwerk für den Wechseldatenträger ausgewählt.":
        ("No drive has been selected for the memory card yet.",
         "Aucun lecteur n'a encore été choisi pour la carte mémoire."),
    "Bitte wählen Sie zuerst in den Einstellungen das Laufwerk aus.":
        ("Please select the drive in the settings first.",
         "Veuillez d'abord choisir le lecteur dans les paramètres."),
    "Kein Zugriff möglich": ("No access possible", "Accès impossible"),
    "Auf Laufwerk %s: kann nicht zugegriffen werden.":
        ("Drive %s: cannot be accessed.", "Le lecteur %s: n'est pas accessible."),
    "Prüfen Sie, ob sich ein Datenträger in dem Laufwerk befindet.":
        ("Please check that a memory card is inserted in the drive.",
         "Vérifiez qu'une carte mémoire est insérée dans le lecteur."),
    "Die Datenbank wurde beschädigt.": ("The database has been damaged.", "La base de données est endommagée."),
    "Bitte führen Sie die Reparaturfunktion aus.":
        ("Please run the repair function.", "Veuillez lancer la fonction de réparation."),
    "Datenbankfehler": ("Database error", "Erreur de base de données"),
    "Die Datenbank konnte nicht repariert werden.":
        ("The database could not be repaired.", "La base de données n'a pas pu être réparée."),
    "Die beschädigte Datei bleibt unverändert erhalten:":
        ("The damaged file is kept unchanged:", "Le fichier endommagé est conservé tel quel :"),
    "Kundendaten wurden exportiert !": ("Customer data exported!",
                                         "Les données clients ont été exportées !"),
    "Kundendaten wurden importiert !": ("Customer data imported!",
                                         "Les données clients ont été importées !"),
    "Kunde bereits vorhanden": ("Customer already exists", "Client déjà enregistré"),
    "Kunde noch nicht vorhanden, wird neu angelegt":
        ("Customer not found, a new customer is created", "Client inconnu, un nouveau client est créé"),
    "Loggerbetrieb (Druck)": ("Logger mode (pressure)", "Mode enregistreur (pression)"),
    "Belastungs- und Dichtheitsprüfung (Belastung)":
        ("Load and tightness test (load)", "Essai de résistance et d'étanchéité (résistance)"),
    "Belastungs- und Dichtheitsprüfung (Dichtheit)":
        ("Load and tightness test (tightness)", "Essai de résistance et d'étanchéité (étanchéité)"),
    "Gebrauchsfähigkeitprüfung (Leckmenge)":
        ("Usability test (leakage rate)", "Essai d'aptitude à l'emploi (taux de fuite)"),
    "Heizungsanlagenprüfung (Belastung)":
        ("Heating plant test (load)", "Essai d'installation de chauffage (résistance)"),
    "Kanalprüfung (Belastungsmessung)": ("Sewer test (load measurement)", "Essai de canalisation (mise en pression)"),
    "Trinkwasser, nass (Funktion)": ("Drinking water, wet (function)", "Eau potable, humide (fonctionnement)"),
    "Trinkwasser, nass (Druck)": ("Drinking water, wet (pressure)", "Eau potable, humide (pression)"),
    "Trinkwasser, nass (erweiterte Druck)":
        ("Drinking water, wet (extended pressure)", "Eau potable, humide (pression étendue)"),
    "Trinkwasser, trocken (Dichtheit)": ("Drinking water, dry (tightness)", "Eau potable, sec (étanchéité)"),
    "Trinkwasser, trocken (Belastung)": ("Drinking water, dry (load)", "Eau potable, sec (résistance)"),
    "Loggerbetrieb Druck / Dauermessung Druck":
        ("Pressure logger / continuous pressure measurement", "Mode enregistreur pression / mesure en continu"),
    "Loggerbetrieb (alle Kanäle)": ("Logger mode (all channels)", "Mode enregistreur (toutes les voies)"),
    "Flüssiggas (Dichtheit)": ("Liquid gas (tightness)", "Gaz liquéfié (étanchéité)"),
    "Flüssiggas (Druck)": ("Liquid gas (pressure)", "Gaz liquéfié (pression)"),
    "Messung ist bereits vorhanden": ("Test already exists", "Mesure déjà enregistrée"),
    "Messung ist nicht vorhanden, wird neu angelegt":
        ("Test not found, a new test is created", "Mesure inconnue, une nouvelle mesure est créée"),
    "Insgesamt %s Kunde(n) neu angelegt": ("%s new customer(s) created in total",
                                            "%s nouveau(x) client(s) créé(s) au total"),
    "Insgesamt %s Messung(en) neu angelegt": ("%s new test(s) created in total",
                                               "%s nouvelle(s) mesure(s) créée(s) au total"),
    "Kartendaten werden gelöscht": ("Deleting the card data", "Suppression des données de la carte"),
    "Kundennummer": ("Customer number", "Numéro de client"),
    "Name": ("Name", "Nom"),
    "Straße": ("Street", "Rue"),
    "PLZ / Ort": ("Postcode / Town", "Code postal / Ville"),
    "Telefon": ("Telephone", "Téléphone"),
    "Sonstiges": ("Other", "Divers"),
    "Messungstyp": ("Test type", "Type de mesure"),
    "Datum": ("Date", "Date"),
    "Uhrzeit": ("Time", "Heure"),
    "Messdauer (Minuten)": ("Duration (minutes)", "Durée (minutes)"),
    "Es sind keine Messdaten auf der Karte vorhanden !":
        ("There are no test data on the card!", "La carte ne contient aucune donnée de mesure !"),
    "Daten einlesen": ("Reading data", "Lecture des données"),
    "Importiere Datei %s von %s": ("Importing file %s of %s", "Importation du fichier %s sur %s"),
    "Sollen der Kunde und die diesem Kunden zugeordneten":
        ("Do you really want to delete this customer and the", "Voulez-vous vraiment supprimer ce client et les"),
    "Messungen wirklich gelöscht werden ?": ("tests that belong to it?", "mesures qui s'y rapportent ?"),
    "Sicherheitsabfrage": ("Please confirm", "Confirmation"),
    "Sollen die Kunden und die diesen Kunden zugeordneten":
        ("Do you really want to delete these customers and the",
         "Voulez-vous vraiment supprimer ces clients et les"),
    "Soll die Messung wirklich gelöscht werden ?":
        ("Do you really want to delete this test?", "Voulez-vous vraiment supprimer cette mesure ?"),
    "Sollen die Messungen wirklich gelöscht werden ?":
        ("Do you really want to delete these tests?", "Voulez-vous vraiment supprimer ces mesures ?"),
    "Vor Übertragung der Kunden werden alle Daten auf":
        ("Before the customers are transferred, all data on",
         "Avant le transfert des clients, toutes les données"),
    "der Karte in Laufwerk %s: gelöscht. Fortfahren ?":
        ("the card in drive %s: are deleted. Continue?",
         "de la carte du lecteur %s: seront supprimées. Continuer ?"),
    "Kundendaten werden übertragen": ("Transferring the customer data", "Transfert des données clients"),
    "Die Übertragung der Kundendaten ist abgeschlossen.":
        ("The transfer of the customer data is complete.", "Le transfert des données clients est terminé."),
    "Sie können die Karte nun entnehmen.": ("You can now remove the card.", "Vous pouvez maintenant retirer la carte."),
    "Information": ("Information", "Information"),
    "Kein Datenträger in Laufwerk": ("No card in drive", "Aucune carte dans le lecteur"),
    "Dauer des Importvorgangs": ("Duration of the import", "Durée de l'importation"),
    "Kein Eintrag gefunden.": ("No entry found.", "Aucune entrée trouvée."),
    "Lösche Datei %s von %s": ("Deleting file %s of %s", "Suppression du fichier %s sur %s"),
    "Fehler beim Löschen der Datei": ("Error while deleting the file", "Erreur lors de la suppression du fichier"),
    "Fertig !": ("Done!", "Terminé !"),
    "Maximal %s Kunden möglich !": ("At most %s customers possible!", "%s clients au maximum !"),
    "Erzeuge Kunde %s von %s": ("Creating customer %s of %s", "Création du client %s sur %s"),
    "Datenbank erfolgreich gelöscht !": ("Database deleted successfully!", "La base de données a été supprimée !"),
    "Datenbank nicht erfolgreich gelöscht !":
        ("Database could not be deleted!", "La base de données n'a pas pu être supprimée !"),
    "Messwert": ("Reading", "Valeur mesurée"),
    "T1 / °C": ("T1 / °C", "T1 / °C"),
    "T2 / °C": ("T2 / °C", "T2 / °C"),
    "dT / °C": ("dT / °C", "dT / °C"),
    "Druck / hPa": ("Pressure / hPa", "Pression / hPa"),
    "20bar / Bar": ("20 bar / bar", "20 bar / bar"),
    "4Pa / Pa": ("4Pa / Pa", "4Pa / Pa"),
    "Flow / m/s": ("Flow / m/s", "Débit / m/s"),
    "Daten werden angezeigt...": ("Displaying the data...", "Affichage des données..."),
    "Das Formular kann nicht angezeigt werden.":
        ("The form cannot be displayed.", "Le formulaire ne peut pas être affiché."),
    "Es ist kein Programm zur Anzeige von PDF Dokumenten installiert.":
        ("No program for viewing PDF documents is installed.",
         "Aucun programme d'affichage de documents PDF n'est installé."),
    "Bitte installieren Sie z.B. den kostenlosen Adobe Reader®.":
        ("Please install a PDF viewer, for example a free one.",
         "Veuillez installer un lecteur PDF, par exemple un lecteur gratuit."),
    "Programm zur Anzeige von PDF Dokumenten nicht gefunden":
        ("Program for viewing PDF documents not found", "Programme d'affichage de documents PDF introuvable"),
    "PDF wird generiert...": ("Creating the PDF...", "Création du PDF..."),
    "Die Reparatur der Datenbank kann länger dauern.":
        ("Repairing the database may take a while.",
         "La réparation de la base de données peut prendre un certain temps."),
    "Fortfahren ?": ("Continue?", "Continuer ?"),
    "Datenbankreparatur": ("Database repair", "Réparation de la base de données"),
    "Die Reparatur wurde durchgeführt.": ("The repair has been carried out.", "La réparation a été effectuée."),
    "Sie müssen das Programm nun neu starten.":
        ("You must now restart the program.", "Vous devez maintenant redémarrer le programme."),
    "Die Komprimierung der Datenbank kann länger dauern.":
        ("Compacting the database may take a while.",
         "Le compactage de la base de données peut prendre un certain temps."),
    "Datenbankkomprimierung": ("Database compaction", "Compactage de la base de données"),
    "Die Komprimierung wurde durchgeführt.": ("The database has been compacted.", "Le compactage a été effectué."),
    "Das Löschen der Tabellen entfernt alle Daten aus der Datenbank.":
        ("Emptying the tables removes all data from the database.",
         "Vider les tables supprime toutes les données de la base de données."),
    "Tabellen löschen": ("Empty tables", "Vider les tables"),
    "Das Löschen der Tabellen wurde durchgeführt.": ("The tables have been emptied.", "Les tables ont été vidées."),
    "Diese Funktion erweitert die Datenbank um Kundendatensätze.":
        ("This function adds customer records to the database.",
         "Cette fonction ajoute des fiches clients à la base de données."),
    "Die Daten müssen als Textdatei mit Semikolons getrennt vorliegen.":
        ("The data must be a text file with the fields separated by semicolons.",
         "Les données doivent être un fichier texte dont les champs sont séparés par des points-virgules."),
    "Die Feldreihenfolge beim Import ist :": ("The order of the fields is:", "L'ordre des champs est le suivant :"),
    "Kundennummer;Kunde1;Kunde2;Kunde3;Kunde4;Kunde5<CR/LF>":
        ("CustomerNumber;Customer1;Customer2;Customer3;Customer4;Customer5<CR/LF>",
         "NuméroClient;Client1;Client2;Client3;Client4;Client5<CR/LF>"),
    "Import von Kundendaten": ("Import of customer data", "Importation de données clients"),
    "Daten auf der Speicherkarte werden gelöscht !":
        ("The data on the memory card will be deleted!", "Les données de la carte mémoire seront supprimées !"),
    "Demodaten erzeugen": ("Create demo data", "Créer des données de démonstration"),
    "Es können maximal 500 Kunden gespeichert werden.":
        ("At most 500 customers can be stored.", "500 clients au maximum peuvent être enregistrés."),
    "Kein Kunde gewählt, Messung wird nicht gespeichert":
        ("No customer selected, the test is not stored",
         "Aucun client sélectionné, la mesure n'est pas enregistrée"),
    "%s Messung(en) ohne Kunde wurde(n) nicht gespeichert.":
        ("%s test(s) without a customer were not stored.",
         "%s mesure(s) sans client n'ont pas été enregistrée(s)."),
    "Wählen Sie einen Kunden aus oder legen Sie einen an und laden Sie die Karte erneut.":
        ("Select or create a customer and load the card again.",
         "Sélectionnez ou créez un client, puis chargez à nouveau la carte."),
    "Messung wurde nicht gespeichert": ("The test was not stored", "La mesure n'a pas été enregistrée"),
    "Datei %s, Zeile %s: Die Zeile ist länger als %s Zeichen und wurde nicht gelesen.":
        ("File %s, line %s: the line is longer than %s characters and was not read.",
         "Fichier %s, ligne %s : la ligne dépasse %s caractères et n'a pas été lue."),
    # Main window: menus
    "&Datei": ("&File", "&Fichier"),
    "&Beenden": ("E&xit", "&Quitter"),
    "&Einstellungen": ("&Settings", "&Paramètres"),
    "Programm": ("Program", "Programme"),
    "&Sprache": ("&Language", "&Langue"),
    "Tools": ("Tools", "Outils"),
    "Demodaten": ("Demo data", "Données de démonstration"),
    "&Alle Kunden markieren": ("Select &all customers", "Sélectionner &tous les clients"),
    "Alle auswählen Strg-A": ("Select all Ctrl+A", "Tout sélectionner Ctrl+A"),
    # Main window: pages
    "Kunden": ("Customers", "Clients"),
    "Details zum Kunden": ("Customer details", "Détails du client"),
    "Kundenübersicht": ("Customer list", "Liste des clients"),
    "Messungen zum Kunden": ("Tests of the customer", "Mesures du client"),
    "Details zur Messung": ("Test details", "Détails de la mesure"),
    "Alle Messungen beim Kunden": ("All tests of the customer", "Toutes les mesures du client"),
    # Main window: customer details and list
    "Kundennummer :": ("Customer number:", "Numéro de client :"),
    "Kunde 1 :": ("Customer 1:", "Client 1 :"),
    "Kunde 2 :": ("Customer 2:", "Client 2 :"),
    "Kunde 3 :": ("Customer 3:", "Client 3 :"),
    "Kunde 4 :": ("Customer 4:", "Client 4 :"),
    "Kunde 5 :": ("Customer 5:", "Client 5 :"),
    "Memo zum Kunden :": ("Customer memo:", "Mémo du client :"),
    "Name :": ("Name:", "Nom :"),
    "Straße :": ("Street:", "Rue :"),
    "PLZ / Ort :": ("Postcode / Town:", "Code postal / Ville :"),
    "Telefon :": ("Telephone:", "Téléphone :"),
    "Sonstiges :": ("Other:", "Divers :"),
    "Ändern": ("Edit", "Modifier"),
    "Speichern": ("Save", "Enregistrer"),
    "Abbrechen": ("Cancel", "Annuler"),
    "Neu": ("New", "Nouveau"),
    "Löschen": ("Delete", "Supprimer"),
    "Suchen": ("Search", "Rechercher"),
    "Auf Karte speichern": ("Save to card", "Enregistrer sur la carte"),
    # Main window: test details and list
    "Messungstyp :": ("Test type:", "Type de mesure :"),
    "Startdatum :": ("Start date:", "Date de début :"),
    "Startuhrzeit :": ("Start time:", "Heure de début :"),
    "Intervall in Sekunden :": ("Interval in seconds:", "Intervalle en secondes :"),
    "Druck Start :": ("Start pressure:", "Pression initiale :"),
    "Druck Ende :": ("End pressure:", "Pression finale :"),
    "Messdauer in Minuten :": ("Test duration in minutes:", "Durée de la mesure en minutes :"),
    "Differenzdruck Start Ende :": ("Pressure difference start to end:", "Différence de pression début-fin :"),
    "Stabilisierungszeit in Minuten :": ("Stabilisation time in minutes:", "Temps de stabilisation en minutes :"),
    "Starttemperatur °C :": ("Start temperature °C:", "Température initiale °C :"),
    "Endtemperatur °C :": ("End temperature °C:", "Température finale °C :"),
    "Einheit :": ("Unit:", "Unité :"),
    "Anzahl Kommastellen :": ("Decimal places:", "Nombre de décimales :"),
    "Luftdruck in hPa :": ("Air pressure in hPa:", "Pression atmosphérique en hPa :"),
    "Referenzdruck :": ("Reference pressure:", "Pression de référence :"),
    "Leckrate in l/h, normiert :": ("Leak rate in l/h, normalised:", "Taux de fuite en l/h, normalisé :"),
    "Leckrate in l/h, unnormiert :": ("Leak rate in l/h, not normalised:", "Taux de fuite en l/h, non normalisé :"),
    "Gerät :": ("Instrument:", "Appareil :"),
    "Memo zur Messung :": ("Test memo:", "Mémo de la mesure :"),
    "Messreihe ansehen": ("View readings", "Afficher les relevés"),
    "Von Karte laden": ("Load from card", "Charger depuis la carte"),
    "Formular anzeigen": ("Show form", "Afficher le formulaire"),
    "Verfügbare Messreihen zu diesem Kunden :": ("Tests available for this customer:",
                                                  "Mesures disponibles pour ce client :"),
    "Formulare zur Messreihe :": ("Forms for this test:", "Formulaires pour cette mesure :"),
    # Language dialog
    "Bitte Sprache auswählen": ("Please choose a language", "Veuillez choisir une langue"),
    # Curve window
    "YT-Verlauf": ("Y-t curve", "Courbe Y-t"),
    "Messdaten": ("Readings", "Relevés"),
    "Messdaten :": ("Readings:", "Relevés :"),
    "Datenexport ...": ("Export data ...", "Exporter les données ..."),
    "Bild in Zwischenablage kopieren": ("Copy picture to clipboard", "Copier l'image dans le presse-papiers"),
    "Farbe": ("Colour", "Couleur"),
    "SW": ("B/W", "N/B"),
    # Protocol window
    "Protokoll nicht mehr anzeigen": ("Do not show the log again", "Ne plus afficher le journal"),
    "OK": ("OK", "OK"),
    # Report base window
    "PDF erzeugen": ("Create PDF", "Créer le PDF"),
    "PDF speichern unter\u2026": ("Save PDF as\u2026", "Enregistrer le PDF sous\u2026"),
    "Diese Messung gehört zu einem anderen Kunden. Soll sie in den Bericht dieses Kunden übernommen werden?":
        ("This test belongs to another customer. Take it into this customer's report?",
         "Cette mesure appartient à un autre client. Faut-il la reprendre dans le rapport de ce client ?"),
    "Die PDF-Datei kann nicht geschrieben werden:": ("The PDF file cannot be written:",
                                                      "Impossible d'écrire le fichier PDF :"),
    "Vorgabe speichern": ("Save as default", "Enregistrer comme modèle"),
    "Hier klicken, um zu unterschreiben": ("Click here to sign", "Cliquer ici pour signer"),
    "Aus Messung ankreuzen":
        ("Tick from test",
         "Cocher selon la mesure"),
    "erfüllt":
        ("met",
         "respecté"),
    "nicht erfüllt":
        ("not met",
         "non respecté"),
    "nicht feststellbar":
        ("cannot tell",
         "indéterminable"),
    "Die Messung widerspricht angekreuzten Feldern. Soll die PDF-Datei trotzdem geschrieben werden?":
        ("The test contradicts ticked boxes. Write the PDF file all the same?",
         "La mesure contredit des cases cochées. Faut-il quand même écrire le fichier PDF ?"),
    # Search box
    "Weiter suchen": ("Find next", "Rechercher la suite"),
    "Suche abbrechen": ("Stop search", "Arrêter la recherche"),
    # Settings dialog
    "Firmendaten Ausdruck": ("Company data for printouts", "Données de l'entreprise pour l'impression"),
    "Datenbank": ("Database", "Base de données"),
    "Kartenlaufwerk für Datenaustausch mit dem TQ5 :": ("Card drive for data exchange with the TQ5:",
                                                         "Lecteur de carte pour l'échange avec le TQ5 :"),
    "Berichte als PDF/A speichern (Schriften eingebettet)":
        ("Save reports as PDF/A (fonts embedded)", "Enregistrer les rapports en PDF/A (polices incorporées)"),
    "Import-/Export-Protokolle nicht anzeigen": ("Do not show import/export logs",
                                                 "Ne pas afficher les journaux d'import/export"),
    "&Übernehmen": ("&Apply", "&Appliquer"),
    "Übernehmen": ("Apply", "Appliquer"),
    "Firmenname  :": ("Company name:", "Raison sociale :"),
    "Anschrift :": ("Street address:", "Adresse :"),
    "PLZ Ort :": ("Postcode town:", "Code postal ville :"),
    "E-Mail :": ("E-mail:", "Courriel :"),
    "Fax :": ("Fax:", "Télécopie :"),
    "Logodatei wählen...": ("Choose logo file...", "Choisir le fichier du logo..."),
    "Kestrom Logo": ("Show Kestrom logo", "Afficher le logo Kestrom"),
    "Datenbankdatei :": ("Database file:", "Fichier de base de données :"),
    "Datenbank reparieren": ("Repair database", "Réparer la base"),
    "Datenbank komprimieren": ("Compact database", "Compacter la base"),
    # The program's own messages about card files it refuses
    "Datei %s übersprungen: keine gewöhnliche Datei":
        ("File %s skipped: not a regular file", "Fichier %s ignoré : ce n'est pas un fichier ordinaire"),
    "Datei %s übersprungen: größer als %s Byte":
        ("File %s skipped: larger than %s bytes", "Fichier %s ignoré : plus de %s octets"),
    "%s (%s, Zeile %s)": ("%s (%s, line %s)", "%s (%s, ligne %s)"),
    "%s (Datei %s)": ("%s (file %s)", "%s (fichier %s)"),
    "Kundendaten importieren": ("Import customer data", "Importer les clients"),
    "Kundendaten exportieren": ("Export customer data", "Exporter les clients"),
    # Messages of the program's own, beyond the catalogue's entries
    "Die Datei %s kann nicht geschrieben werden: %s":
        ("The file %s cannot be written: %s", "Impossible d'écrire le fichier %s : %s"),
    "Die Datei %s kann nicht gelesen werden: %s":
        ("The file %s cannot be read: %s", "Impossible de lire le fichier %s : %s"),
    "Der Datenträger ist schreibgeschützt.":
        ("The medium is read-only.", "Le support est protégé en écriture."),
    "Zugriff verweigert.": ("Access denied.", "Accès refusé."),
    "Die Datei oder der Ordner ist nicht vorhanden.":
        ("The file or folder does not exist.", "Le fichier ou le dossier n'existe pas."),
    "Der Datenträger ist voll.": ("The medium is full.", "Le support est plein."),
    "Ein Teil des Pfades ist eine Datei, kein Ordner.":
        ("Part of the path is a file, not a folder.", "Une partie du chemin est un fichier, pas un dossier."),
    "An dieser Stelle liegt ein Ordner, keine Datei.":
        ("There is a folder in this place, not a file.", "À cet emplacement se trouve un dossier, pas un fichier."),
    "Dies ist keine gewöhnliche Datei, sondern eine Pipe, ein Gerät oder ein Socket.":
        ("This is not a regular file but a pipe, a device or a socket.",
         "Ce n'est pas un fichier ordinaire, mais un tube, un périphérique ou un socket."),
    "Der Datenordner %s ist schreibgeschützt.":
        ("The data folder %s is read-only.", "Le dossier de données %s est protégé en écriture."),
    "In Laufwerk %s: liegt nicht mehr der gewählte Datenträger %s, sondern %s.":
        ("Drive %s: no longer holds the chosen medium %s, but %s.",
         "Le lecteur %s: ne contient plus le support choisi %s, mais %s."),
    "Es wurde nichts gelöscht. Bitte wählen Sie das Laufwerk in den Einstellungen erneut aus.":
        ("Nothing was deleted. Please choose the drive again in the settings.",
         "Rien n'a été supprimé. Veuillez choisir à nouveau le lecteur dans les paramètres."),
    "TQ5 Report läuft bereits.": ("TQ5 Report is already running.", "TQ5 Report est déjà en cours d'exécution."),
    "Das geöffnete Programmfenster wurde nach vorn geholt.":
        ("Its window has been brought to the front.", "Sa fenêtre a été mise au premier plan."),
    "'%s' ist kein gültiges Datum": ("'%s' is not a valid date", "'%s' n'est pas une date valide"),
    "Die Datei %s ist kein lesbares Bild.":
        ("The file %s is not a readable picture.", "Le fichier %s n'est pas une image lisible."),
    "Kein Programm zum Öffnen von %s gefunden.":
        ("No program found to open %s.", "Aucun programme trouvé pour ouvrir %s."),
    "Ort : %s": ("Location: %s", "Emplacement : %s"),
    "Import abgebrochen bei Datei %s : %s":
        ("Import stopped at file %s: %s", "Importation interrompue au fichier %s : %s"),
    "Die Datei %s ist keine Textdatei: Zeile %s enthält das Byte %s.":
        ("The file %s is not a text file: line %s holds the byte %s.",
         "Le fichier %s n'est pas un fichier texte : la ligne %s contient l'octet %s."),
    # Values that do not convert
    "'%s' ist kein gültiger Integerwert":
        ("'%s' is not a valid integer value", "'%s' n'est pas un nombre entier valide"),
    "'%s' ist kein gültiger Gleitkommawert":
        ("'%s' is not a valid floating point value", "'%s' n'est pas un nombre décimal valide"),
    "'%s' ist keine gültige Uhrzeit": ("'%s' is not a valid time", "'%s' n'est pas une heure valide"),
    "'%s' ist kein gültiger Wahrheitswert":
        ("'%s' is not a valid boolean value", "'%s' n'est pas une valeur booléenne valide"),
    "Der Wert %s liegt außerhalb des Bereichs des Feldes '%s'":
        ("Value %s is out of range for field '%s'", "La valeur %s est hors des limites du champ '%s'"),
    "Messwert %s: Zeitpunkt außerhalb des Kalenders (IN=%s)":
        ("Reading %s: moment outside the calendar (IN=%s)",
         "Valeur mesurée %s : instant hors du calendrier (IN=%s)"),
    # The database and its file
    "Die Datenbank ist nicht geöffnet.": ("The database is not open.", "La base de données n'est pas ouverte."),
    "Die Tabelle %s ist leer: diese Aktion ist nicht möglich.":
        ("Table %s is empty: this action is not possible.", "La table %s est vide : cette action est impossible."),
    "Die Datenbankdatei %s ist nicht vorhanden.":
        ("Database file %s not found.", "Le fichier de base de données %s est introuvable."),
    "Die Datenbankdatei %s ist keine gewöhnliche Datei.":
        ("Database file %s is not a regular file.", "Le fichier de base de données %s n'est pas un fichier ordinaire."),
    "Die Datenbankdatei %s ist ein Ordner.":
        ("Database file %s is a folder.", "Le fichier de base de données %s est un dossier."),
    "Die Datenbankdatei %s kann nicht angelegt werden: der Ordner ist nicht vorhanden.":
        ("Database file %s cannot be created: the folder does not exist.",
         "Impossible de créer le fichier de base de données %s : le dossier n'existe pas."),
    "Die Datenbankdatei %s kann nicht angelegt werden.":
        ("Database file %s cannot be created.", "Impossible de créer le fichier de base de données %s."),
    "Die Datenbankdatei %s ist schreibgeschützt.":
        ("Database file %s is read-only.", "Le fichier de base de données %s est protégé en écriture."),
    "Die Datenbankdatei %s kann nicht geändert werden: ihr Ordner ist schreibgeschützt.":
        ("Database file %s cannot be changed: its folder is read-only.",
         "Impossible de modifier le fichier de base de données %s : son dossier est protégé en écriture."),
    "Die Datenbankdatei %s wird von einem anderen Programm verwendet.":
        ("Database file %s is in use by another program.",
         "Le fichier de base de données %s est utilisé par un autre programme."),
    "Die Datei %s ist keine Datenbankdatei.":
        ("File %s is not a database file.", "Le fichier %s n'est pas un fichier de base de données."),
    "Die Datenbankdatei %s ist beschädigt und muss repariert werden.":
        ("Database file %s is damaged and needs to be repaired.",
         "Le fichier de base de données %s est endommagé et doit être réparé."),
    "Der Datenträger ist voll: die Datenbankdatei %s kann nicht wachsen.":
        ("The medium is full: database file %s cannot grow.",
         "Le support est plein : le fichier de base de données %s ne peut pas s'agrandir."),
    "Die Datenbankdatei %s kann nicht geöffnet werden.":
        ("Database file %s cannot be opened.", "Impossible d'ouvrir le fichier de base de données %s."),
    "Lese- oder Schreibfehler in der Datenbankdatei %s.":
        ("Read or write error on database file %s.",
         "Erreur de lecture ou d'écriture dans le fichier de base de données %s."),
    "Keine Berechtigung für die Datenbankdatei %s.":
        ("No permission to use database file %s.", "Pas d'autorisation pour le fichier de base de données %s."),
    "Schlüsselverletzung in der Datenbankdatei %s.":
        ("Key violation in database file %s.", "Violation de clé dans le fichier de base de données %s."),
    "Nicht genug Arbeitsspeicher für die Datenbankdatei %s.":
        ("Not enough memory for database file %s.", "Mémoire insuffisante pour le fichier de base de données %s."),
    "Datenbankfehler in %s.": ("Database error in %s.", "Erreur de base de données dans %s."),
    "Die Datenbankdatei %s kann für die Reparatur nicht kopiert werden.":
        ("Database file %s cannot be copied for the repair.",
         "Impossible de copier le fichier de base de données %s pour la réparation."),
    "Die Datenbankdatei %s kann nicht durch ihre reparierte Kopie ersetzt werden; die beschädigte Datei bleibt als %s erhalten.":
        ("Database file %s cannot be replaced by its repaired copy; the damaged file is kept as %s.",
         "Impossible de remplacer le fichier de base de données %s par sa copie réparée ; "
         "le fichier endommagé est conservé sous le nom %s."),
    # Worksheets
    "Ein Arbeitsblatt fasst höchstens %s Zeilen.":
        ("A worksheet holds at most %s rows.", "Une feuille de calcul contient au plus %s lignes."),
    "Ein Arbeitsblatt fasst höchstens %s Spalten.":
        ("A worksheet holds at most %s columns.", "Une feuille de calcul contient au plus %s colonnes."),
    "Ein Text in Zeile %s, Spalte %s ist länger als %s Zeichen; das Arbeitsblatt kann ihn nicht aufnehmen.":
        ("A text in row %s, column %s is longer than %s characters; the worksheet cannot hold it.",
         "Un texte de la ligne %s, colonne %s dépasse %s caractères ; la feuille de calcul ne peut pas le contenir."),
    # The card's drive and its files
    "Laufwerk %s ist kein Wechseldatenträger. Nur eine Speicherkarte oder ein USB-Stick kann das Kartenlaufwerk sein.":
        ("Drive %s is not a removable drive. Only a memory card or a USB stick can be the card drive.",
         "Le lecteur %s n'est pas un support amovible. Seule une carte mémoire ou une clé USB peut servir de lecteur de carte."),
    "Laufwerk %s enthält den Ordner %s des Systems oder des Programms und kann nicht das Kartenlaufwerk sein.":
        ("Drive %s holds the folder %s of the system or of the program and cannot be the card drive.",
         "Le lecteur %s contient le dossier %s du système ou du programme et ne peut pas servir de lecteur de carte."),
    "%s MB frei.":
        ("%s MB free.",
         "%s Mo libres."),
    "%s (nicht vorhanden)":
        ("%s (not present)",
         "%s (absent)"),
    "Keine weiteren Einträge gefunden.":
        ("No further entries found.",
         "Aucune autre entrée trouvée."),
    "Kundennummer %s ist länger als %s Zeichen (%s, Zeile %s): der Kunde und seine Messungen werden nicht gespeichert.":
        ("Customer number %s is longer than %s characters (%s, line %s): the customer and its tests are not stored.",
         "Le numéro client %s dépasse %s caractères (%s, ligne %s) : le client et ses mesures ne sont pas enregistrés."),
    "Messung nicht gespeichert, ihre Kundennummer ist zu lang :":
        ("Test not stored, its customer number is too long:",
         "Mesure non enregistrée, son numéro client est trop long :"),
    "Laufwerk %s: nicht gefunden": ("Drive %s: not found", "Lecteur %s: introuvable"),
    "DELETE %s": ("Deleting %s", "Suppression de %s"),
    "CREATE %s": ("Creating %s", "Création de %s"),
    "ERROR DELETE : %s": ("Cannot delete %s", "Impossible de supprimer %s"),
    "Unbekannter Fehler": ("Unknown error", "Erreur inconnue"),
    "All files (*)": ("All files (*)", "Tous les fichiers (*)"),
    'Der Datenträger ist voll: für die Reparatur der Datenbankdatei %s ist kein Platz. Die Datei bleibt unverändert.':
        ('The medium is full: there is no room to repair database file %s. The file is left unchanged.',
         "Le support est plein : il n'y a pas de place pour réparer le fichier de base de données %s. Le fichier reste inchangé."),
    '%s Zeichen, die es in Windows-1252 nicht gibt, wurden als "?" geschrieben, bei %s Kunden: %s':
        ('%s characters that Windows-1252 does not have were written as "?", in %s customers: %s',
         '%s caractères absents de Windows-1252 ont été écrits comme « ? », chez %s clients : %s'),
    'Die Sperrdatei %s war keine gewöhnliche Datei und wurde ersetzt.':
        ('The lock file %s was not a regular file and has been replaced.',
         "Le fichier de verrouillage %s n'était pas un fichier ordinaire et a été remplacé."),
    'Die Sperrdatei %s ist keine gewöhnliche Datei und lässt sich nicht ersetzen; das Programm läuft ohne sie.':
        ('The lock file %s is not a regular file and cannot be replaced; the program runs without it.',
         "Le fichier de verrouillage %s n'est pas un fichier ordinaire et ne peut pas être remplacé ; le programme fonctionne sans lui."),
}

SECTION = re.compile(r"^\s*\[(.*)\]\s*$")


def read_ini(path):
    """Sections in file order, each a list of (key, value) in file order."""
    sections = []
    current = None
    for raw in Path(path).read_bytes().decode("cp1252").splitlines():
        m = SECTION.match(raw)
        if m:
            current = (m.group(1).strip(), [])
            sections.append(current)
        elif current is not None and "=" in raw:
            key, value = raw.split("=", 1)
            current[1].append((key.strip(), value))
    return sections


def translate(section, key, german, lang):
    if f"{section}.{key}" in BY_KEY:
        return BY_KEY[f"{section}.{key}"][lang]
    german = german.strip()
    if german == "":
        return ""
    return TEXTS[german][lang]


def write_ini(path, sections):
    lines = []
    for name, items in sections:
        lines.append(f"[{name}]")
        lines.extend(f"{k}={v}" for k, v in items)
        lines.append("")
    Path(path).write_bytes("\r\n".join(lines).encode("cp1252"))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    base = read_ini(sys.argv[1])
    missing = sorted({v.strip() for s, items in base for k, v in items
                      if k != s + "Caption" and v.strip() and f"{s}.{k}" not in BY_KEY and v.strip() not in TEXTS})
    unknown = sorted({s for s, _ in base} - TITLES.keys())
    if missing or unknown:
        sys.exit("No translation for:\n  " + "\n  ".join(missing + [f"[{s}] title" for s in unknown]))

    out = Path(__file__).resolve().parent.parent / "resources" / "lang"
    out.mkdir(parents=True, exist_ok=True)
    for code, lang in (("DEU", None), ("ENG", 0), ("FRA", 1)):
        sections = []
        for name, items in base:
            titled = [(k, TITLES[name][0 if lang is None else lang + 1]) if k == name + "Caption" else (k, v)
                      for k, v in items]
            if lang is not None:
                titled = [(k, v) if k == name + "Caption" else (k, translate(name, k, v, lang)) for k, v in titled]
            sections.append((name, titled))
        write_ini(out / f"Language.{code}", sections)


if __name__ == "__main__":
    main()
