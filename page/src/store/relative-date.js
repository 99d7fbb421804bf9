// The short age of a stored timestamp shown on a project card ("5m", "3h", "2d",
// then the date). Pure: the clock and the locale are passed in for tests.
export function formatRelativeDate(isoString, now = Date.now(), locale = undefined) {
  const then = new Date(isoString);
  const time = then.getTime();
  if (Number.isNaN(time)) return 'unknown';
  const minutes = Math.floor((now - time) / 60000);
  if (minutes < 1) return '< 1m';
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h`;
  const days = Math.floor(hours / 24);
  if (days < 7) return `${days}d`;
  return then.toLocaleDateString(locale);
}
