// The player's own texts in the course's language (`courseLanguage`, written by the
// generator from the export settings): the languages the Builder offers, matched by the
// whole tag, then by its first part ("fr-CA" reads French, "pt" Brazilian Portuguese);
// any other language, and any key a table lacks, reads English. Without page access:
// course-data.js gives the other modules `say(key)` in the course's language.

export const PLAYER_TEXTS = {
  en: {
    sessionEnded: 'This session has ended \u2014 return to your LMS to launch it again',
    exitCourse: 'Exit course',
    courseClosed: 'You have left the course. You can close this window now.',
    whoHeading: 'Who is taking this course?',
    whoExplain: 'Your name and e-mail address are sent with your results to the organisation that runs this course. This browser remembers them for next time.',
    whoName: 'Name',
    whoEmail: 'E-mail address',
    whoStart: 'Start the course',
    whoNeedName: 'Enter your name.',
    whoBadEmail: 'Enter an e-mail address such as name@example.com.',
    pageLoading: 'Loading this page\u2026',
    pageFailed: 'This page could not be loaded.',
    tryAgain: 'Try again',
    videoFailed: 'This video cannot be played here.',
    videoOpen: 'Open the video file',
  },
  fr: {
    sessionEnded: 'Cette session est termin\u00e9e \u2014 retournez \u00e0 votre LMS pour la relancer',
    exitCourse: 'Quitter le cours',
    courseClosed: 'Vous avez quitt\u00e9 le cours. Vous pouvez maintenant fermer cette fen\u00eatre.',
    whoHeading: 'Qui suit ce cours\u00a0?',
    whoExplain: 'Votre nom et votre adresse e-mail sont envoy\u00e9s avec vos r\u00e9sultats \u00e0 l\u2019organisme qui propose ce cours. Ce navigateur les retient pour la prochaine fois.',
    whoName: 'Nom',
    whoEmail: 'Adresse e-mail',
    whoStart: 'Commencer le cours',
    whoNeedName: 'Saisissez votre nom.',
    whoBadEmail: 'Saisissez une adresse e-mail comme nom@exemple.com.',
    pageLoading: 'Chargement de cette page\u2026',
    pageFailed: 'Cette page n\u2019a pas pu \u00eatre charg\u00e9e.',
    tryAgain: 'R\u00e9essayer',
    videoFailed: 'Cette vid\u00e9o ne peut pas \u00eatre lue ici.',
    videoOpen: 'Ouvrir le fichier vid\u00e9o',
  },
  de: {
    sessionEnded: 'Diese Sitzung ist beendet \u2014 starten Sie den Kurs erneut \u00fcber Ihr LMS',
    exitCourse: 'Kurs beenden',
    courseClosed: 'Sie haben den Kurs verlassen. Sie k\u00f6nnen dieses Fenster jetzt schlie\u00dfen.',
    whoHeading: 'Wer nimmt an diesem Kurs teil?',
    whoExplain: 'Ihr Name und Ihre E-Mail-Adresse werden mit Ihren Ergebnissen an die Organisation gesendet, die diesen Kurs anbietet. Dieser Browser merkt sie sich f\u00fcr das n\u00e4chste Mal.',
    whoName: 'Name',
    whoEmail: 'E-Mail-Adresse',
    whoStart: 'Kurs starten',
    whoNeedName: 'Geben Sie Ihren Namen ein.',
    whoBadEmail: 'Geben Sie eine E-Mail-Adresse wie name@beispiel.de ein.',
    pageLoading: 'Diese Seite wird geladen\u2026',
    pageFailed: 'Diese Seite konnte nicht geladen werden.',
    tryAgain: 'Erneut versuchen',
    videoFailed: 'Dieses Video kann hier nicht abgespielt werden.',
    videoOpen: 'Videodatei \u00f6ffnen',
  },
  es: {
    sessionEnded: 'Esta sesi\u00f3n ha terminado \u2014 vuelva a su LMS para iniciarla de nuevo',
    exitCourse: 'Salir del curso',
    courseClosed: 'Ha salido del curso. Ya puede cerrar esta ventana.',
    whoHeading: '\u00bfQui\u00e9n realiza este curso?',
    whoExplain: 'Su nombre y su correo electr\u00f3nico se env\u00edan con sus resultados a la organizaci\u00f3n que ofrece este curso. Este navegador los recuerda para la pr\u00f3xima vez.',
    whoName: 'Nombre',
    whoEmail: 'Correo electr\u00f3nico',
    whoStart: 'Empezar el curso',
    whoNeedName: 'Escriba su nombre.',
    whoBadEmail: 'Escriba un correo electr\u00f3nico como nombre@ejemplo.com.',
    pageLoading: 'Cargando esta p\u00e1gina\u2026',
    pageFailed: 'No se pudo cargar esta p\u00e1gina.',
    tryAgain: 'Reintentar',
    videoFailed: 'Este v\u00eddeo no se puede reproducir aqu\u00ed.',
    videoOpen: 'Abrir el archivo de v\u00eddeo',
  },
  'pt-BR': {
    sessionEnded: 'Esta sess\u00e3o terminou \u2014 volte ao seu LMS para inici\u00e1-la novamente',
    exitCourse: 'Sair do curso',
    courseClosed: 'Voc\u00ea saiu do curso. J\u00e1 pode fechar esta janela.',
    whoHeading: 'Quem est\u00e1 fazendo este curso?',
    whoExplain: 'Seu nome e seu e-mail s\u00e3o enviados com seus resultados para a organiza\u00e7\u00e3o que oferece este curso. Este navegador os guarda para a pr\u00f3xima vez.',
    whoName: 'Nome',
    whoEmail: 'E-mail',
    whoStart: 'Come\u00e7ar o curso',
    whoNeedName: 'Digite seu nome.',
    whoBadEmail: 'Digite um e-mail como nome@exemplo.com.',
    pageLoading: 'Carregando esta p\u00e1gina\u2026',
    pageFailed: 'N\u00e3o foi poss\u00edvel carregar esta p\u00e1gina.',
    tryAgain: 'Tentar novamente',
    videoFailed: 'Este v\u00eddeo n\u00e3o pode ser reproduzido aqui.',
    videoOpen: 'Abrir o arquivo de v\u00eddeo',
  },
  nl: {
    sessionEnded: 'Deze sessie is be\u00ebindigd \u2014 ga terug naar uw LMS om de cursus opnieuw te starten',
    exitCourse: 'Cursus verlaten',
    courseClosed: 'U hebt de cursus verlaten. U kunt dit venster nu sluiten.',
    whoHeading: 'Wie volgt deze cursus?',
    whoExplain: 'Uw naam en e-mailadres worden met uw resultaten verzonden naar de organisatie die deze cursus aanbiedt. Deze browser onthoudt ze voor de volgende keer.',
    whoName: 'Naam',
    whoEmail: 'E-mailadres',
    whoStart: 'Cursus starten',
    whoNeedName: 'Vul uw naam in.',
    whoBadEmail: 'Vul een e-mailadres in zoals naam@voorbeeld.nl.',
    pageLoading: 'Deze pagina wordt geladen\u2026',
    pageFailed: 'Deze pagina kon niet worden geladen.',
    tryAgain: 'Opnieuw proberen',
    videoFailed: 'Deze video kan hier niet worden afgespeeld.',
    videoOpen: 'Videobestand openen',
  },
  ja: {
    sessionEnded: '\u3053\u306e\u30bb\u30c3\u30b7\u30e7\u30f3\u306f\u7d42\u4e86\u3057\u307e\u3057\u305f \u2014 \u3082\u3046\u4e00\u5ea6\u958b\u59cb\u3059\u308b\u306b\u306f LMS \u306b\u623b\u3063\u3066\u304f\u3060\u3055\u3044',
    exitCourse: '\u30b3\u30fc\u30b9\u3092\u7d42\u4e86',
    courseClosed: '\u30b3\u30fc\u30b9\u3092\u7d42\u4e86\u3057\u307e\u3057\u305f\u3002\u3053\u306e\u30a6\u30a3\u30f3\u30c9\u30a6\u3092\u9589\u3058\u3066\u3082\u304b\u307e\u3044\u307e\u305b\u3093\u3002',
    whoHeading: '\u3053\u306e\u30b3\u30fc\u30b9\u3092\u53d7\u8b1b\u3059\u308b\u306e\u306f\u3069\u306a\u305f\u3067\u3059\u304b\uff1f',
    whoExplain: '\u304a\u540d\u524d\u3068\u30e1\u30fc\u30eb\u30a2\u30c9\u30ec\u30b9\u306f\u3001\u7d50\u679c\u3068\u3044\u3063\u3057\u3087\u306b\u3053\u306e\u30b3\u30fc\u30b9\u3092\u63d0\u4f9b\u3059\u308b\u7d44\u7e54\u306b\u9001\u4fe1\u3055\u308c\u307e\u3059\u3002\u3053\u306e\u30d6\u30e9\u30a6\u30b6\u30fc\u304c\u6b21\u56de\u306e\u305f\u3081\u306b\u8a18\u61b6\u3057\u307e\u3059\u3002',
    whoName: '\u540d\u524d',
    whoEmail: '\u30e1\u30fc\u30eb\u30a2\u30c9\u30ec\u30b9',
    whoStart: '\u30b3\u30fc\u30b9\u3092\u59cb\u3081\u308b',
    whoNeedName: '\u540d\u524d\u3092\u5165\u529b\u3057\u3066\u304f\u3060\u3055\u3044\u3002',
    whoBadEmail: 'name@example.com \u306e\u3088\u3046\u306a\u30e1\u30fc\u30eb\u30a2\u30c9\u30ec\u30b9\u3092\u5165\u529b\u3057\u3066\u304f\u3060\u3055\u3044\u3002',
    pageLoading: '\u3053\u306e\u30da\u30fc\u30b8\u3092\u8aad\u307f\u8fbc\u3093\u3067\u3044\u307e\u3059\u2026',
    pageFailed: '\u3053\u306e\u30da\u30fc\u30b8\u3092\u8aad\u307f\u8fbc\u3081\u307e\u305b\u3093\u3067\u3057\u305f\u3002',
    tryAgain: '\u518d\u8a66\u884c',
    videoFailed: '\u3053\u306e\u52d5\u753b\u306f\u3053\u3053\u3067\u306f\u518d\u751f\u3067\u304d\u307e\u305b\u3093\u3002',
    videoOpen: '\u52d5\u753b\u30d5\u30a1\u30a4\u30eb\u3092\u958b\u304f',
  },
  'zh-CN': {
    sessionEnded: '\u672c\u6b21\u4f1a\u8bdd\u5df2\u7ed3\u675f \u2014 \u8bf7\u8fd4\u56de\u60a8\u7684 LMS \u91cd\u65b0\u542f\u52a8',
    exitCourse: '\u9000\u51fa\u8bfe\u7a0b',
    courseClosed: '\u60a8\u5df2\u9000\u51fa\u8bfe\u7a0b\u3002\u73b0\u5728\u53ef\u4ee5\u5173\u95ed\u6b64\u7a97\u53e3\u3002',
    whoHeading: '\u8c01\u5728\u5b66\u4e60\u8fd9\u95e8\u8bfe\u7a0b\uff1f',
    whoExplain: '\u60a8\u7684\u59d3\u540d\u548c\u7535\u5b50\u90ae\u4ef6\u5730\u5740\u5c06\u4e0e\u60a8\u7684\u6210\u7ee9\u4e00\u8d77\u53d1\u9001\u7ed9\u63d0\u4f9b\u672c\u8bfe\u7a0b\u7684\u673a\u6784\u3002\u6b64\u6d4f\u89c8\u5668\u4f1a\u8bb0\u4f4f\u5b83\u4eec\uff0c\u4f9b\u4e0b\u6b21\u4f7f\u7528\u3002',
    whoName: '\u59d3\u540d',
    whoEmail: '\u7535\u5b50\u90ae\u4ef6\u5730\u5740',
    whoStart: '\u5f00\u59cb\u5b66\u4e60',
    whoNeedName: '\u8bf7\u8f93\u5165\u60a8\u7684\u59d3\u540d\u3002',
    whoBadEmail: '\u8bf7\u8f93\u5165\u7535\u5b50\u90ae\u4ef6\u5730\u5740\uff0c\u4f8b\u5982 name@example.com\u3002',
    pageLoading: '\u6b63\u5728\u52a0\u8f7d\u6b64\u9875\u2026',
    pageFailed: '\u65e0\u6cd5\u52a0\u8f7d\u6b64\u9875\u3002',
    tryAgain: '\u91cd\u8bd5',
    videoFailed: '\u6b64\u89c6\u9891\u65e0\u6cd5\u5728\u6b64\u64ad\u653e\u3002',
    videoOpen: '\u6253\u5f00\u89c6\u9891\u6587\u4ef6',
  },
};

// The table of a language tag, or null when the player has none for it.
function playerTable(tag) {
  const lang = String(tag || '');
  if (PLAYER_TEXTS[lang]) return PLAYER_TEXTS[lang];
  const first = lang.split('-')[0].toLowerCase();
  const match = Object.keys(PLAYER_TEXTS).find((k) => k.split('-')[0] === first);
  return match ? PLAYER_TEXTS[match] : null;
}

// A player text in the language `tag`.
export function textIn(tag, key) {
  const table = playerTable(tag);
  return (table && table[key]) || PLAYER_TEXTS.en[key] || key;
}
