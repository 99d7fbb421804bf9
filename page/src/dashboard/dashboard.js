// Dashboard: placeholder until the dashboard lands.
export function renderDashboard() {}
